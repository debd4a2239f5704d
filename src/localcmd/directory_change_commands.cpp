/*
 * Hands each directory request to the platform's file system and writes one line for the result;
 * the name goes on unchecked, and all failures read alike, since only kResultOk is told apart from
 * the other results.
 */
#include "localcmd/directory_change_commands.h"

void MakeDirCommand(Machine& s, Text& name) {
  if (s.platform.files.MakeDirectory(name.view()) == kResultOk) {
    WriteLn(s, "Directory " + name.str() + " maked OK.");
  } else {
    WriteLn(s, "Unable to make directory - " + name.str());
  }
}

void RemoveDirCommand(Machine& s, Text& name) {
  if (s.platform.files.RemoveDirectory(name.view()) == kResultOk) {
    WriteLn(s, "Directory " + name.str() + " removed. ");
  } else {
    WriteLn(s, "Unable to remove directory - " + name.str());
  }
}

void ChangeDirCommand(Machine& s, Text& name) {
  if (s.platform.files.ChangeDirectory(name.view()) == kResultOk) {
    WriteLn(s, "Directory changed to " + name.str());
  } else {
    WriteLn(s, "Unable to change directory - " + name.str());
  }
}
