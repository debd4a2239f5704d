/*
 * Runs the commands that make, remove and change directories against real temporary folders, and
 * compares their one line of outcome with what happened on disk. The first two tests call the
 * handlers directly with a name; the last goes through the command loop, where text after the name
 * must run as the next command. Messages repeat the name as it was typed, while the current
 * directory shows the spelling found on disk.
 */
#include "localcmd/directory_change_commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fake_session.h"
#include "local_files.h"

namespace {

using Handler = void (*)(Machine&, Text&);

TEST(DirectoryCommands, OneLineOfOutcome) {
  struct Case {
    Handler command;
    std::string name, line;
    std::string current;  // the current directory afterwards, program form
  };
  // MakeDirCommand fails on "full" because it exists and on "none/deeper" because the parent is
  // not created on the way. RemoveDirCommand refuses a folder that holds something, a plain file
  // and an empty name. ChangeDirCommand accepts an empty name and stays where it is.
  const Case cases[] = {
      {MakeDirCommand, "NEW", "Directory NEW maked OK.", ""},
      {MakeDirCommand, "sub/deeper", "Directory sub/deeper maked OK.", ""},
      {MakeDirCommand, "full", "Unable to make directory - full", ""},
      {MakeDirCommand, "none/deeper", "Unable to make directory - none/deeper", ""},
      {MakeDirCommand, "", "Unable to make directory - ", ""},
      {RemoveDirCommand, "empty", "Directory empty removed. ", ""},
      {RemoveDirCommand, "FULL", "Unable to remove directory - FULL", ""},
      {RemoveDirCommand, "nope", "Unable to remove directory - nope", ""},
      {RemoveDirCommand, "file.txt", "Unable to remove directory - file.txt", ""},
      {RemoveDirCommand, "", "Unable to remove directory - ", ""},
      {ChangeDirCommand, "", "Directory changed to ", ""},
      {ChangeDirCommand, "SUB", "Directory changed to SUB", "\\sub"},
      {ChangeDirCommand, "sub\\..\\full", "Directory changed to sub\\..\\full", "\\full"},
      {ChangeDirCommand, "nope", "Unable to change directory - nope", ""},
      {ChangeDirCommand, "file.txt", "Unable to change directory - file.txt", ""},
      {ChangeDirCommand, "B:", "Directory changed to B:", "B:\\"},
      {ChangeDirCommand, "b:\\inb", "Directory changed to b:\\inb", "B:\\inb"},
      {ChangeDirCommand, "A:", "Unable to change directory - A:", ""},
      {ChangeDirCommand, "E:\\", "Unable to change directory - E:\\", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    DriveSession t;
    t.dir.MakeDir("sub");
    t.dir.MakeDir("empty");
    t.dir.Write("full/f.txt", "");
    t.dir.Write("file.txt", "");
    t.b.MakeDir("inb");
    // The temporary folder has a new name in each case, so an expected directory on the starting
    // drive is given as what follows this one: SUB must lead to before + "\\sub". Drive B is its
    // own root and is written out in full.
    const std::string before = t.fake.files.CurrentDirectoryName();
    Text name(k.name);
    k.command(t.session, name);
    EXPECT_EQ(t.Output(), k.line + "\n");
    const std::string now = t.fake.files.CurrentDirectoryName();
    if (k.current.empty()) {
      EXPECT_EQ(now, before);
    } else if (k.current.starts_with("\\")) {
      EXPECT_EQ(now, before + k.current);
    } else {
      EXPECT_EQ(now, k.current);
    }
  }
}

TEST(DirectoryCommands, WhatTheyDoOnDisk) {
  DriveSession t;
  t.dir.Write("full/f.txt", "");
  Text name("NEW");
  MakeDirCommand(t.session, name);
  EXPECT_TRUE(std::filesystem::is_directory(t.dir / "NEW"));
  name = "new";  // found ignoring case
  RemoveDirCommand(t.session, name);
  EXPECT_FALSE(std::filesystem::exists(t.dir / "NEW"));
  // Removal must not reach into a folder that still holds a file; f.txt has to survive.
  name = "full";
  RemoveDirCommand(t.session, name);
  EXPECT_TRUE(std::filesystem::exists(t.dir / "full/f.txt"));
}

TEST(DirectoryCommands, RestOfTheLineRunsNext) {
  FakeSession t;
  // The name ends at the first blank, so STATUS, FOO, BAR and BAZ are left over as commands. RD
  // names ..\X because CD has moved into NEW by then.
  t.Type({"MKDIR NEW STATUS", "MD X FOO", "CD NEW BAR", "RD ..\\X BAZ", "QUIT"});
  t.Run();
  const std::string& out = t.Output();
  EXPECT_NE(out.find("Directory NEW maked OK.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Baud Rate"), std::string::npos);
  EXPECT_NE(out.find("Directory X maked OK.\nInvalid Command >>>>>  FOO <<<<<"), std::string::npos);
  EXPECT_NE(out.find("Directory changed to NEW\nInvalid Command >>>>>  BAR <<<<<"), std::string::npos);
  EXPECT_NE(out.find("Directory ..\\X removed. \nInvalid Command >>>>>  BAZ <<<<<"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(t.dir / "X"));
}

}  // namespace
