// The owner of the tests' shared precompiled header: a program that does nothing.
int main()
{
    return 0;
}
