// The tavlopos-server program itself: seed-demo, add-shop, serve (port 0,
// loopback rule, clean stop on SIGTERM), https, and its memory under a burst
// of logins.
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs the server program as a child process and judges it from outside, by exit code, output,
// files and HTTP answers. One-shot commands go through run(), which feeds standard input, collects
// both outputs and reaps the process. A long-running `serve` is held by Served, which learns the
// port from the first output line and sends SIGTERM at the end. The Cli fixture gives each test a
// fresh temporary directory, and the data directory inside it is what the commands and servers of
// one test share.
extern char **environ;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The parent's side of a started process: in is the write end of its standard input, out and err
// are the read ends of its outputs. The struct closes and reaps nothing by itself, so its holder
// must close the descriptors and wait for pid.
struct Child
{
    pid_t pid = -1;
    int in = -1, out = -1, err = -1;
};

Child spawnServer(const std::vector<std::string> &args)
{
    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err))
        throw std::runtime_error("pipe");
    // The actions run in the child in the order added: the pipe ends are first duplicated onto 0,
    // 1 and 2, then the six original descriptors are closed. The close of in[1] matters: a child
    // holding the write end of its own standard input would never see that input end.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
        posix_spawn_file_actions_addclose(&actions, fd);
    std::vector<std::string> all{TAVLOPOS_SERVER_BIN};
    all.insert(all.end(), args.begin(), args.end());
    // argv points into the strings of all, so all must be complete before the pointers are taken
    // and must outlive the spawn call. The list starts with the program's own name and ends with a
    // null pointer.
    std::vector<char *> argv;
    for (auto &a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    Child c;
    if (posix_spawn(&c.pid, TAVLOPOS_SERVER_BIN, &actions, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("spawn failed");
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends. If it kept out[1] or err[1] open, reading those pipes
    // would block after the child's exit instead of reporting the end of output.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    c.in = in[1];
    c.out = out[0];
    c.err = err[0];
    return c;
}

// Reads what is available from fd until a newline or EOF; empty on time-out.
std::string readLine(int fd, int timeoutMs = 20000)
{
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Polls in steps of 50 ms so that the deadline is checked even when nothing arrives. End of
    // file, a read error and the time-out all return what was collected so far, without a newline.
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        char ch;
        if (read(fd, &ch, 1) != 1)
            break;
        if (ch == '\n')
            return line;
        line += ch;
    }
    return line;
}

std::string readAll(int fd)
{
    std::string s;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        s.append(buf, static_cast<std::size_t>(n));
    return s;
}

// Reaps the process, so it is called once per pid. A normal exit gives its own code, death by a
// signal 128 plus the signal number: a server that SIGTERM (15) killed outright would give 143,
// not the 0 of a clean stop.
int waitExit(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct Outcome
{
    int code;
    std::string out, err;
};

// Runs a command to its end with the given standard input.
Outcome run(const std::vector<std::string> &args, const std::string &input = "")
{
    Child c = spawnServer(args);
    if (!input.empty() &&
        write(c.in, input.data(), input.size()) != static_cast<ssize_t>(input.size()))
        ADD_FAILURE() << "short write";
    // Ends the child's standard input. With an empty input nothing was written, so a command that
    // wants a password meets the end at once.
    close(c.in);
    Outcome r;
    r.out = readAll(c.out);
    r.err = readAll(c.err);
    close(c.out);
    close(c.err);
    r.code = waitExit(c.pid);
    return r;
}

/** A running `serve`; stopped with SIGTERM on destruction. */
class Served
{
public:
    explicit Served(const std::vector<std::string> &extra)
    {
        std::vector<std::string> args{"serve", "--port", "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        m_child = spawnServer(args);
        close(m_child.in);
        firstLine = readLine(m_child.out);
        std::smatch m;
        if (std::regex_match(firstLine, m, std::regex(R"(listening on 127\.0\.0\.1:(\d+))")))
            port = std::stoi(m[1]);
    }
    ~Served()
    {
        // After an explicit stop() the process is already reaped and exitCode is 0 or more. A
        // second kill could then hit an unrelated process that was given the same pid.
        if (m_child.pid > 0 && exitCode < 0)
            stop();
        close(m_child.out);
        close(m_child.err);
    }
    int stop()
    {
        kill(m_child.pid, SIGTERM);
        exitCode = waitExit(m_child.pid);
        return exitCode;
    }

    [[nodiscard]] pid_t pid() const { return m_child.pid; }

    std::string firstLine;
    int port = 0;
    int exitCode = -1;

private:
    Child m_child;
};

class Cli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in tmpl itself, so afterwards the string holds the
        // real directory name. dataDir is only named here, not created: the commands make it, and
        // a test can check the permissions they gave it.
        std::string tmpl = (fs::temp_directory_path() / "tavlopos-cli.XXXXXX").string();
        ASSERT_TRUE(mkdtemp(tmpl.data()));
        dir = tmpl;
        dataDir = dir + "/data";
    }
    // Runs after the test body's locals are destroyed, so a Served declared there has stopped its
    // server before the directory is removed.
    void TearDown() override { fs::remove_all(dir); }

    std::string dir, dataDir;
};

TEST_F(Cli, SeedDemoIsIdempotentAndKeepsThePasswordForTheOwnerOnly)
{
    Outcome first = run({"seed-demo", "--data-dir", dataDir});
    ASSERT_EQ(first.code, 0) << first.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(first.out, m, std::regex("email: (\\S+)\npassword: (\\S+)\n")))
        << first.out;
    std::string email = m[1], password = m[2];
    EXPECT_GE(password.size(), 12u);

    // The mask keeps the nine read, write and execute bits. The password file and the database
    // must be 0600 and the data directory 0700, which shuts out the machine's other ordinary
    // users.
    fs::path file = fs::path(dataDir) / "demo-password.txt";
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(dataDir).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(fs::path(dataDir) / "tavlopos.sqlite3").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    Outcome second = run({"seed-demo", "--data-dir", dataDir});
    ASSERT_EQ(second.code, 0) << second.err;
    EXPECT_EQ(second.out, first.out) << "the same shop and password";

    Served server({"--data-dir", dataDir});
    ASSERT_NE(server.port, 0) << server.firstLine;
    httplib::Client client("127.0.0.1", server.port);
    auto login = client.Post("/api/v1/login", json{{"email", email}, {"password", password}}.dump(),
                             "application/json");
    ASSERT_TRUE(login);
    ASSERT_EQ(login->status, 200) << login->body;
    std::string token = json::parse(login->body)["token"];
    auto page = client.Get("/api/v1/inventory/me?page=1&limit=20", {{"Cookie", "token=" + token}});
    ASSERT_TRUE(page);
    EXPECT_FALSE(json::parse(page->body)["inventories"].empty()) << "the demo shop has products";
    auto orders = client.Get("/api/v1/myorders", {{"Cookie", "token=" + token}});
    ASSERT_TRUE(orders);
    const json inbox = json::parse(orders->body);
    ASSERT_GE(inbox.size(), 3u) << "the demo shop has online orders";
    EXPECT_EQ(inbox.back()["items"][0]["status"], "pending") << "the latest one waits";
    auto customers = client.Get("/api/v1/party/sale/credit", {{"Cookie", "token=" + token}});
    ASSERT_TRUE(customers);
    EXPECT_EQ(json::parse(customers->body)["data"].size(), 3u) << "the demo shop has customers";
    EXPECT_EQ(server.stop(), 0) << "SIGTERM ends the server cleanly";
}

TEST_F(Cli, AddShopReadsThePasswordFromStandardInput)
{
    std::vector<std::string> add{
        "add-shop",        "--data-dir", dataDir,   "--email",   "Kirana@Shop.Example",
        "--business-name", "Kirana",     "--phone", "9812345678"};
    Outcome created = run(add, "correct horse battery\n");
    ASSERT_EQ(created.code, 0) << created.err;
    EXPECT_NE(created.out.find("kirana@shop.example"), std::string::npos);

    struct Refused
    {
        std::vector<std::string> args;
        std::string input;
        int code;
        const char *says;
    };
    // Exit code 2 marks arguments or input that break a rule; 1 marks a command that cannot be
    // carried out, because the e-mail is taken or no password came. "short" has 5 characters where
    // 8 are needed. The second case's e-mail is used again because a refused command must not have
    // created the shop.
    const Refused refused[] = {
        {add, "another password\n", 1, "exists already"},
        {{"add-shop", "--data-dir", dataDir, "--email", "b@shop.example"},
         "short\n",
         2,
         "at least 8"},
        {{"add-shop", "--data-dir", dataDir, "--email", "b@shop.example"}, "", 1, "no password"},
        {{"add-shop", "--data-dir", dataDir}, "long enough pass\n", 2, "--email"},
        {{"add-shop", "--data-dir", dataDir, "--email", "b@shop.example", "--password", "x"},
         "long enough pass\n",
         2,
         "unknown option --password"},
        // A name that is not UTF-8 used to be stored, and every login of the
        // shop then failed with 500.
        {{"add-shop", "--data-dir", dataDir, "--email", "c@shop.example", "--business-name",
          "Kirana \xFF\xFE Stores"},
         "long enough pass\n",
         2,
         "the business name is not valid UTF-8 text"},
    };
    for (const Refused &r : refused) {
        Outcome got = run(r.args, r.input);
        EXPECT_EQ(got.code, r.code) << got.err;
        EXPECT_NE(got.err.find(r.says), std::string::npos) << got.err;
    }

    Served server({"--data-dir", dataDir});
    httplib::Client client("127.0.0.1", server.port);
    // Signing in with the first password also shows that the refused second add-shop for this
    // e-mail replaced nothing.
    auto login = client.Post(
        "/api/v1/login", R"({"email":"kirana@shop.example","password":"correct horse battery"})",
        "application/json");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->status, 200);
    EXPECT_EQ(json::parse(login->body)["user"]["phoneNumber"], 9812345678LL);
}

TEST_F(Cli, SetPasswordReplacesAForgottenPassword)
{
    Outcome added = run({"add-shop", "--data-dir", dataDir, "--email", "owner@shop.example"},
                        "first-password\n");
    ASSERT_EQ(added.code, 0) << added.err;
    auto login = [&](int port, const char *password) {
        httplib::Client client("127.0.0.1", port);
        auto r = client.Post("/api/v1/login",
                             json{{"email", "owner@shop.example"}, {"password", password}}.dump(),
                             "application/json");
        return r ? r->status : 0;
    };
    {
        // The inner block stops this server before the password is changed. The server started
        // afterwards has nothing in memory from before, so its answers come from what set-password
        // stored.
        Served server({"--data-dir", dataDir});
        ASSERT_EQ(login(server.port, "first-password"), 200);
    }
    Outcome changed = run({"set-password", "--data-dir", dataDir, "--email", "Owner@Shop.Example"},
                          "second-password\n");
    ASSERT_EQ(changed.code, 0) << changed.err;
    Outcome unknown = run({"set-password", "--data-dir", dataDir, "--email", "nobody@shop.example"},
                          "second-password\n");
    EXPECT_EQ(unknown.code, 1);
    EXPECT_NE(unknown.err.find("no shop"), std::string::npos) << unknown.err;

    Served server({"--data-dir", dataDir});
    EXPECT_EQ(login(server.port, "first-password"), 401);
    EXPECT_EQ(login(server.port, "second-password"), 200);
}

// Two server processes on one database file: lists that one of them answers
// again and again (and keeps while the file is unchanged) show the other's
// change on the very next request, and a sign-out made through the other or
// a password replaced from the command line ends the login there at once.
TEST_F(Cli, TwoServersOnOneFileAnswerEachOthersChangesAtOnce)
{
    Outcome added = run({"add-shop", "--data-dir", dataDir, "--email", "owner@shop.example"},
                        "first-password\n");
    ASSERT_EQ(added.code, 0) << added.err;
    Served first({"--data-dir", dataDir});
    Served second({"--data-dir", dataDir});
    ASSERT_NE(first.port, 0) << first.firstLine;
    ASSERT_NE(second.port, 0) << second.firstLine;
    httplib::Client one("127.0.0.1", first.port), two("127.0.0.1", second.port);
    auto login = [&](const char *password) {
        auto r = one.Post("/api/v1/login",
                          json{{"email", "owner@shop.example"}, {"password", password}}.dump(),
                          "application/json");
        return r && r->status == 200 ? json::parse(r->body)["token"].get<std::string>() : "";
    };
    std::string token = login("first-password");
    ASSERT_FALSE(token.empty());
    const httplib::Headers cookie{{"Cookie", "token=" + token}};
    const json form = {{"name", "Haldi 100g"}, {"sellingPrice", "40"}, {"quantity", "5"}};
    auto created = one.Post("/api/v1/inventory/new", cookie, form.dump(), "application/json");
    ASSERT_TRUE(created);
    ASSERT_EQ(created->status, 201) << created->body;
    const std::string id = json::parse(created->body)["inventory"]["_id"];

    // A plain page and a keyword search. The new name given below still contains "haldi", so after
    // the rename the search must find the same product under its new name.
    const std::vector<std::string> lists = {"/api/v1/inventory/me?page=1&limit=20",
                                            "/api/v1/inventory/me?keyword=haldi"};
    // Folds each result into one string: the first product's name, "none" for an empty list, or
    // "status 401" and the like. One comparison then tells an outdated list from an ended login.
    auto firstName = [&](const std::string &path, const httplib::Headers &headers) {
        auto r = one.Get(path.c_str(), headers);
        if (!r || r->status != 200)
            return "status " + std::to_string(r ? r->status : 0);
        const json items = json::parse(r->body)["inventories"];
        return items.empty() ? std::string("none") : items[0]["name"].get<std::string>();
    };
    for (int round = 0; round < 3; ++round)
        for (const std::string &path : lists)
            EXPECT_EQ(firstName(path, cookie), "Haldi 100g") << path;

    json renamed = form;
    renamed["name"] = "Haldi Gold 100g";
    // The write goes through the second server, so the first can learn of it only from the shared
    // file. Round 0 catches an outdated answer, the later rounds an old list that comes back.
    auto updated = two.Put(("/api/v1/update/inventory/" + id).c_str(), cookie, renamed.dump(),
                           "application/json");
    ASSERT_TRUE(updated);
    ASSERT_EQ(updated->status, 200) << updated->body;
    for (int round = 0; round < 3; ++round)
        for (const std::string &path : lists)
            EXPECT_EQ(firstName(path, cookie), "Haldi Gold 100g") << path << ", round " << round;

    auto out = two.Post("/api/v1/logout", cookie, "{}", "application/json");
    ASSERT_TRUE(out);
    ASSERT_EQ(out->status, 200) << out->body;
    for (const std::string &path : lists)
        EXPECT_EQ(firstName(path, cookie), "status 401") << path;

    // The logout ended the earlier login, so a new one is needed. The first server answers the
    // lists with it before set-password, a third process, changes the database.
    token = login("first-password");
    const httplib::Headers again{{"Cookie", "token=" + token}};
    for (int round = 0; round < 2; ++round)
        for (const std::string &path : lists)
            EXPECT_EQ(firstName(path, again), "Haldi Gold 100g") << path;
    Outcome changed = run({"set-password", "--data-dir", dataDir, "--email", "owner@shop.example"},
                          "second-password\n");
    ASSERT_EQ(changed.code, 0) << changed.err;
    for (const std::string &path : lists)
        EXPECT_EQ(firstName(path, again), "status 401") << path;
}

TEST_F(Cli, ServeRefusesPlainHttpBeyondLoopbackAndBadSettings)
{
    struct Case
    {
        std::vector<std::string> args;
        const char *says;
    };
    const Case cases[] = {
        {{"serve", "--data-dir", dataDir, "--listen", "0.0.0.0"}, "loopback"},
        {{"serve", "--data-dir", dataDir, "--port", "http"}, "whole number"},
        {{"serve", "--data-dir", dataDir, "--tls-cert", "/nonexistent.pem"}, "together"},
        {{"serve", "--data-dir", dataDir, "--database-url",
          "postgresql://127.0.0.1:1/none?connect_timeout=2"},
         "postgres connect"},
        {{"serve", "--bogus"}, "unknown option"},
    };
    for (const Case &c : cases) {
        Outcome r = run(c.args);
        EXPECT_NE(r.code, 0);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }

    // A port in use is an error, not a second server sharing it.
    Served first({"--data-dir", dataDir});
    ASSERT_NE(first.port, 0);
    // The second server gets a data directory of its own, so the port is what the two compete for
    // and the failure cannot come from a shared database.
    Outcome second =
        run({"serve", "--data-dir", dataDir + "2", "--port", std::to_string(first.port)});
    EXPECT_EQ(second.code, 1);
    EXPECT_NE(second.err.find("cannot listen"), std::string::npos) << second.err;
}

// A self-signed certificate for 127.0.0.1, written as PEM files.
void writeCertificate(const std::string &certPath, const std::string &keyPath)
{
    EVP_PKEY *key = EVP_EC_gen("P-256");
    ASSERT_NE(key, nullptr);
    X509 *cert = X509_new();
    // X.509 versions count from zero, so 2 means version 3. The validity set below starts now and
    // lasts 3600 seconds, one hour.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    // The name belongs to cert and is not freed separately. Using it as the issuer too, and
    // signing with the certificate's own key, makes the certificate self-signed. Signing comes
    // last because the signature covers the fields set before it.
    X509_NAME *name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    ASSERT_GT(X509_sign(cert, key, EVP_sha256()), 0);
    FILE *f = std::fopen(certPath.c_str(), "w");
    PEM_write_X509(f, cert);
    std::fclose(f);
    f = std::fopen(keyPath.c_str(), "w");
    PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
    X509_free(cert);
    EVP_PKEY_free(key);
}

TEST_F(Cli, ServesHttpsWithACertificate)
{
    std::string cert = dir + "/cert.pem", key = dir + "/key.pem";
    writeCertificate(cert, key);
    Outcome added =
        run({"add-shop", "--data-dir", dataDir, "--email", "tls@shop.example"}, "tls-password\n");
    ASSERT_EQ(added.code, 0) << added.err;

    Served server({"--data-dir", dataDir, "--tls-cert", cert, "--tls-key", key});
    ASSERT_NE(server.port, 0) << server.firstLine;
    httplib::SSLClient tls("127.0.0.1", server.port);
    // No certificate store knows this self-made certificate, so verification would fail before the
    // server could be tested.
    tls.enable_server_certificate_verification(false);
    auto version = tls.Get("/api/v1/version/latest/tavloPos");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->status, 200);
    auto login =
        tls.Post("/api/v1/login", R"({"email":"tls@shop.example","password":"tls-password"})",
                 "application/json");
    ASSERT_TRUE(login);
    EXPECT_NE(login->get_header_value("Set-Cookie").find("Secure"), std::string::npos);

    httplib::Client plain("127.0.0.1", server.port);
    // A plain request to a TLS port may get no answer at all, so short time-outs keep the test
    // from waiting long. No answer and an error status both pass.
    plain.set_connection_timeout(2);
    plain.set_read_timeout(2);
    auto refused = plain.Get("/api/v1/version/latest/tavloPos");
    EXPECT_TRUE(!refused || refused->status != 200) << "no plain http on the https port";
}

TEST_F(Cli, ReadsAConfigFileBelowTheCommandLine)
{
    const std::string config = dir + "/tavlopos-server.conf";
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // command reads it. The text holds a comment, a blank line, blanks around the equals sign and
    // an empty value, all of which must be accepted.
    std::ofstream(config) << "# the shop's server\n"
                             "\n"
                             "data-dir = "
                          << dataDir
                          << "\n"
                             "listen = 0.0.0.0\n"
                             "database-url =\n";
    Outcome added =
        run({"add-shop", "--config", config, "--email", "conf@shop.example"}, "conf-password\n");
    ASSERT_EQ(added.code, 0) << added.err;
    EXPECT_TRUE(fs::exists(fs::path(dataDir) / "tavlopos.sqlite3")) << "the file's data directory";

    // The file alone would listen beyond loopback without TLS; the option wins.
    EXPECT_EQ(run({"serve", "--config", config}).code, 2);
    Served server({"--config=" + config, "--listen", "127.0.0.1"});
    ASSERT_NE(server.port, 0) << server.firstLine;
    httplib::Client client("127.0.0.1", server.port);
    auto login =
        client.Post("/api/v1/login", R"({"email":"conf@shop.example","password":"conf-password"})",
                    "application/json");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->status, 200);

    struct Bad
    {
        std::string text;
        std::string says;
    };
    const Bad bad[] = {
        {"port = 8787\nthreads = many\n", config + ":2: --threads needs a whole number"},
        {"# fine\ndata-dr = /tmp\n", config + ":2: unknown setting \"data-dr\""},
        {"listen 127.0.0.1\n", config + ":1: expected name = value"},
        {"config = /etc/other.conf\n", config + ":1: unknown setting \"config\""},
    };
    for (const Bad &b : bad) {
        std::ofstream(config, std::ios::trunc) << b.text;
        Outcome r = run({"migrate", "--config", config, "--data-dir", dataDir});
        EXPECT_EQ(r.code, 2) << b.text;
        EXPECT_NE(r.err.find(b.says), std::string::npos) << r.err;
    }
    Outcome missing = run({"migrate", "--config", dir + "/none.conf"});
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.err.find("cannot read the config file"), std::string::npos) << missing.err;
}

// Root working on the service user's data would leave root-owned database
// files there that the service cannot open.
TEST_F(Cli, RootIsSentToTheDataDirectorysOwner)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root";
    fs::create_directories(dataDir);
    ASSERT_EQ(chown(dataDir.c_str(), 65534, 65534), 0);
    const std::vector<std::string> commands[] = {
        {"add-shop", "--data-dir", dataDir, "--email", "root@shop.example"},
        {"migrate", "--database-url", "sqlite://" + dataDir + "/other.sqlite3"},
        {"serve", "--data-dir", dataDir},
    };
    for (const auto &args : commands) {
        Outcome r = run(args, "root-password\n");
        EXPECT_EQ(r.code, 2) << args.front();
        EXPECT_NE(r.err.find(dataDir + " belongs to the user"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(fs::is_empty(dataDir)) << "nothing was created";
}

// The peak resident memory of a process so far, in MiB (VmHWM).
long peakMemoryMiB(pid_t pid)
{
    // The line looks like "VmHWM:   123456 kB": substr(6) drops the label, stol skips the blanks
    // and stops before the unit, and 123456 / 1024 gives 120. As a peak it does not fall when
    // memory is released, so a reading after the burst still shows the burst. -1 means that no
    // such line was found.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6)) / 1024;
    return -1;
}

// Password hashes are memory-hard (64 MiB each at the default cost): 64
// logins at once must not make the server hash 64 at once, nor keep it from
// answering everyone else.
TEST_F(Cli, ABurstOfLoginsKeepsMemoryBoundedAndOthersAnswered)
{
    Outcome added = run({"add-shop", "--data-dir", dataDir, "--email", "owner@shop.example"},
                        "owner-password\n");
    ASSERT_EQ(added.code, 0) << added.err;
    Served server({"--data-dir", dataDir}); // default cost, threads and hash slots
    ASSERT_NE(server.port, 0) << server.firstLine;
    const long before = peakMemoryMiB(server.pid());

    std::atomic<bool> burstOver{false};
    std::atomic<int> otherAnswered{0}, otherFailed{0};
    std::atomic<long> slowestOtherMs{0};
    std::thread other([&] {
        httplib::Client client("127.0.0.1", server.port);
        client.set_keep_alive(true);
        client.set_read_timeout(30);
        // Asks without pause until the burst is over. A request counts as failed only when its
        // repeat fails too, and the measured time covers both tries.
        while (!burstOver) {
            auto t0 = std::chrono::steady_clock::now();
            auto r = client.Get("/api/v1/version/latest/tavloPos");
            if (!r) // a kept-alive connection the server closed: ask again on a new one
                r = client.Get("/api/v1/version/latest/tavloPos");
            long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - t0)
                          .count();
            // A separate load and store is enough for the maximum, because this thread alone
            // writes it.
            slowestOtherMs = std::max(slowestOtherMs.load(), ms);
            ++(r && r->status == 200 ? otherAnswered : otherFailed);
        }
    });

    // 64 wrong logins at once, each from its own address for its own made-up
    // account, so that no attempt limit cuts the burst short: only the
    // hashing turns keep the memory down.
    std::vector<int> statuses(64, 0);
    // statuses has its full size before a thread starts, and each thread writes only its own
    // element, so no lock is needed. The values are read after the joins.
    std::vector<std::thread> burst;
    for (int i = 0; i < 64; ++i)
        burst.emplace_back([&, i] {
            httplib::Client client("127.0.0.1", server.port);
            // Gives each client its own source address, ending in 1 to 64. On Linux the whole 127
            // range is local without any set-up.
            client.set_interface("127.0.3." + std::to_string(i + 1));
            client.set_read_timeout(60);
            auto r = client.Post("/api/v1/login",
                                 json{{"email", "guess" + std::to_string(i) + "@shop.example"},
                                      {"password", "wrong"}}
                                     .dump(),
                                 "application/json");
            statuses[static_cast<std::size_t>(i)] = r ? r->status : -1;
        });
    for (auto &t : burst)
        t.join();
    burstOver = true;
    other.join();

    const long peak = peakMemoryMiB(server.pid());
    std::cout << "server memory: " << before << " MiB at rest, peak " << peak
              << " MiB during 64 concurrent logins; slowest other request " << slowestOtherMs
              << " ms (" << otherAnswered << " answered)" << std::endl;
    // 64 hashes of 64 MiB at once would need 4096 MiB, while a limit of 400 MiB has room for six
    // at most (384). The check for more than 0 is needed because the -1 of a failed reading would
    // pass the limit.
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, 400);
    int refusedAsBusy = 0;
    // Each of the three statuses is a real answer: wrong credentials, an attempt limit, or a busy
    // server. The -1 stored for a missing answer fails here.
    for (int status : statuses) {
        EXPECT_TRUE(status == 401 || status == 429 || status == 503) << status;
        refusedAsBusy += status == 503;
    }
    std::cout << refusedAsBusy << " of 64 logins were told the server is busy" << std::endl;
    EXPECT_GT(otherAnswered, 0);
    EXPECT_EQ(otherFailed, 0) << "every other request was answered";
}

} // namespace

TEST_F(Cli, TheIntakeKeyIsShownWhenTheShopIsMadeAndReplacedOnRequest)
{
    Outcome added = run({"add-shop", "--data-dir", dataDir, "--email", "owner@shop.example"},
                        "first-password\n");
    ASSERT_EQ(added.code, 0) << added.err;
    std::smatch m;
    // regex_search, because the command prints other lines beside the key. The key is copied out
    // before m is filled again with the renewed one.
    ASSERT_TRUE(std::regex_search(added.out, m, std::regex("intake key: (tik_\\S+)\n")))
        << added.out;
    const std::string first = m[1];

    Outcome renewed = run({"intake-key", "--data-dir", dataDir, "--email", "Owner@Shop.Example"});
    ASSERT_EQ(renewed.code, 0) << renewed.err;
    ASSERT_TRUE(std::regex_search(renewed.out, m, std::regex("intake key: (tik_\\S+)\n")))
        << renewed.out;
    const std::string second = m[1];
    EXPECT_NE(second, first);
    EXPECT_EQ(run({"intake-key", "--data-dir", dataDir, "--email", "nobody@shop.example"}).code, 1);

    Served server({"--data-dir", dataDir});
    ASSERT_NE(server.port, 0) << server.firstLine;
    httplib::Client client("127.0.0.1", server.port);
    // The item list is empty, so the order is refused even with a valid key. The status then tells
    // how far it got: 401 means the key was refused, 400 that it was accepted.
    const std::string body = json{
        {"addresses",
         {{"name", "A"}, {"phoneNumber", 9845012345LL}, {"streetAddress", "1 MG Road"}}},
        {"items", json::array()}}.dump();
    // The old key is refused before the body is read; the new one reaches the checks.
    auto old =
        client.Post("/api/v1/consumer/orders", {{"X-Intake-Key", first}}, body, "application/json");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->status, 401);
    auto current = client.Post("/api/v1/consumer/orders", {{"X-Intake-Key", second}}, body,
                               "application/json");
    ASSERT_TRUE(current);
    EXPECT_EQ(current->status, 400) << current->body;
}
