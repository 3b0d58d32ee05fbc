// housectl's lines on standard error: the service manager's priority
// prefix when standard error is the journal (JOURNAL_STREAM names it),
// none on a terminal or a file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/posix.h"

TEST(StderrLine, PriorityPrefixOnlyForTheJournal) {
    EXPECT_EQ(posix::stderr_line(LogSeverity::error, "cannot open COM1", true), "<3>housectl: cannot open COM1\n");
    EXPECT_EQ(posix::stderr_line(LogSeverity::warning, "waiting for COM1: x", true),
              "<4>housectl: waiting for COM1: x\n");
    EXPECT_EQ(posix::stderr_line(LogSeverity::notice, "COM1 opened", true), "<5>housectl: COM1 opened\n");
    EXPECT_EQ(posix::stderr_line(LogSeverity::error, "cannot open COM1", false), "housectl: cannot open COM1\n");

    struct stat st;
    ASSERT_EQ(::fstat(STDERR_FILENO, &st), 0);
    const char* old = std::getenv("JOURNAL_STREAM");
    std::string saved = old ? old : "";
    struct Case {
        std::string stream;
        bool journal;
    };
    const Case cases[] = {
        {std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino), true},
        // Another stream: standard error was redirected since the start.
        {std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino + 1), false},
        {std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + "x", false},
        {"", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.stream);
        ::setenv("JOURNAL_STREAM", k.stream.c_str(), 1);
        EXPECT_EQ(posix::stderr_is_journal(), k.journal);
    }
    ::unsetenv("JOURNAL_STREAM");
    EXPECT_FALSE(posix::stderr_is_journal());
    if (old) ::setenv("JOURNAL_STREAM", saved.c_str(), 1);
}
