#pragma once
// The platform log and the assertion handler. NSLog writes one message to standard error, ending
// it with a line break unless it has one; "%@" in a format takes a C string, as "%s" does. The
// assertion handler reports a failed programming contract through the log and returns, so that
// the caller goes on as its contract says.
#include <cstdarg>
#include <string>

void NSLog(const char* format, ...);
void NSLogv(const char* format, va_list arguments);

// Where the log's messages go: standard error by default; tests take them (null restores it).
using NSLogSink = void (*)(const std::string& message);
void SetNSLogSink(NSLogSink sink);
// True when the log's messages reach the very file standard output writes to (one terminal, or
// one pipe taking both streams): there a copy of a console line would show twice.
bool NSLogSharesStandardOutput();

// A failed contract: logs "*** Assertion failure: <description>" and returns.
void NSAssertionFailure(const char* description);
