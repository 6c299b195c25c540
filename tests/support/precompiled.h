#pragma once

// The headers every test includes, compiled once and shared by all test programs.

#include "core/precompiled.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
