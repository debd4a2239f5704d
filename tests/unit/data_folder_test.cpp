#include "platform/posix/data_folder.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace {

TEST(DataFolder, InstalledBinaryFindsShareBesideItsBin) {
  TempDir prefix;
  prefix.Write("bin/zvkermit", "", true);
  EXPECT_EQ(DataFolderOf(prefix / "bin/zvkermit", "/src/data"), "/src/data");
  prefix.MakeDir("share/zvkermit");
  EXPECT_EQ(DataFolderOf(prefix / "bin/zvkermit", "/src/data"), prefix / "share/zvkermit");
}

TEST(DataFolder, ABinaryInItsBuildTreeUsesTheBuildsFolder) {
  // The tests run from the build tree, where no share/zvkermit lies beside them.
  EXPECT_EQ(DataFolder("/src/data"), "/src/data");
}

}  // namespace
