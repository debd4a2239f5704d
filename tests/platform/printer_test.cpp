/*
 * Drives the POSIX printer one character at a time against real files and child programs in a
 * temporary folder. A target starting with "|" names a program fed through a pipe; other targets
 * are files to append to. Tests that read a program's output destroy the printer first, because
 * that is what waits for the program to end.
 */
#include "platform/posix/printer.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "temp_dir.h"

namespace {

// The words of the first character that did not go, or "" when all went.
std::string PrintAll(Printer& printer, std::string_view text) {
  for (const char c : text) {
    // A fault without words becomes "failed", so it can't pass for the empty string that means
    // success.
    if (Fault f = printer.Print(static_cast<std::uint8_t>(c))) return f.text.empty() ? "failed" : f.text;
  }
  return "";
}

TEST(PosixPrinter, AppendsToAFile) {
  TempDir tmp;
  tmp.Write("lpt.txt", "old ");
  {
    PosixPrinter printer(tmp / "lpt.txt");
    EXPECT_EQ(PrintAll(printer, "ab\r\n"), "");
  }
  {
    PosixPrinter printer(tmp / "lpt.txt");
    // The explicit length 3 keeps the zero byte, which would otherwise end the literal; the file
    // then holds 4 + 4 + 3 = 11 bytes.
    EXPECT_EQ(PrintAll(printer, std::string("c\0\xff", 3)), "");
  }
  EXPECT_EQ(tmp.Read("lpt.txt"), std::string("old ab\r\nc\0\xff", 11));
}

TEST(PosixPrinter, RetriesAFileThatCouldNotBeOpened) {
  TempDir tmp;
  const std::string target = tmp / "later/lpt.txt";
  PosixPrinter printer(target);
  EXPECT_EQ(printer.Print('x').text, "Printer: " + target + ": " + std::strerror(ENOENT));
  tmp.MakeDir("later");
  EXPECT_FALSE(printer.Print('y'));
  // The 'x' that failed is not kept for later, and 'y' is in the file while the printer still
  // exists.
  EXPECT_EQ(tmp.Read("later/lpt.txt"), "y");
}

TEST(PosixPrinter, FeedsAProgramThroughAPipe) {
  TempDir tmp;
  tmp.Write("print.sh", "#!/bin/sh\ncat > \"$1\"\n", true);
  {
    // The run of three spaces counts as one separator; otherwise the script's $1 would not be the
    // output path.
    PosixPrinter printer("|" + (tmp / "print.sh") + "   " + (tmp / "out.txt"));
    EXPECT_EQ(PrintAll(printer, "hello\nworld\n"), "");
  }  // the program has ended once the printer is gone
  EXPECT_EQ(tmp.Read("out.txt"), "hello\nworld\n");
}

TEST(PosixPrinter, FindsAProgramOnThePath) {
  TempDir tmp;
  {
    PosixPrinter printer("|tee " + (tmp / "out.txt"));
    EXPECT_EQ(PrintAll(printer, "via tee"), "");
  }
  EXPECT_EQ(tmp.Read("out.txt"), "via tee");
}

TEST(PosixPrinter, MissingProgramFailsWithoutRetrying) {
  TempDir tmp;
  const std::string target = "|" + (tmp / "no-such-program") + " arg";
  PosixPrinter printer(target);
  EXPECT_EQ(printer.Print('x').text, "Printer: " + target + ": " + std::strerror(ENOENT));
  // The program now exists and could start, so a fault here shows that the first failure sticks,
  // unlike with a file.
  tmp.Write("no-such-program", "#!/bin/sh\ncat >/dev/null\n", true);
  EXPECT_TRUE(printer.Print('y'));  // broken for good
}

TEST(PosixPrinter, ProgramThatQuitsBreaksThePrinterWithoutKillingUs) {
  PosixPrinter printer("|/bin/true");
  // The pipe takes data until the program's end closes it; then writes fail.
  Fault failed;
  // The bound of 1,048,576 characters keeps the test from looping forever if no write fails.
  for (int i = 0; i < (1 << 20) && !failed; ++i) failed = printer.Print('x');
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed.text, std::string("Printer: |/bin/true: ") + std::strerror(EPIPE));
  EXPECT_TRUE(printer.Print('x'));

  // SIGPIPE keeps its disposition and none is left pending.
  struct sigaction now{};
  ASSERT_EQ(sigaction(SIGPIPE, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
  sigset_t pending;
  sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

TEST(PosixPrinter, EmptyProgramFails) {
  PosixPrinter printer("|  ");
  const Fault f = printer.Print('x');
  EXPECT_TRUE(f);
  EXPECT_FALSE(f.text.empty());
}

}  // namespace
