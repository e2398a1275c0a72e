// The temporary copy's file: created exclusively, registered for the interrupt clean-up while it
// exists, and removed exactly once, when the object goes or is told to.
#include "convert/temporary_copy.h"

#include <gtest/gtest.h>

#include "platform/fake_platform.h"
#include "support/test_support.h"

namespace tessconv {
namespace {

// Records what is registered with the clean-up and what is forgotten again.
class RecordingPlatform : public platform::FakePlatform {
 public:
  void remember_temp_file(const std::string& path) override {
    remembered.push_back(path);
    FakePlatform::remember_temp_file(path);
  }
  void forget_temp_file(const std::string& path) override {
    forgotten.push_back(path);
    FakePlatform::forget_temp_file(path);
  }
  std::vector<std::string> remembered;
  std::vector<std::string> forgotten;
};

TEST(TemporaryCopy, IsRemovedOnceWhenItGoes) {
  RecordingPlatform os;
  test::TempDir dir;
  test::write_file(dir.file("scan.tif"), "the user's own file");
  std::string path;
  {
    std::optional<TemporaryCopy> copy = TemporaryCopy::create(os, dir.path() + "/", "scan.tif");
    ASSERT_TRUE(copy.has_value());
    path = copy->path();
    // The name taken is free; the file under the wanted name is left alone.
    EXPECT_NE(path, dir.file("scan.tif"));
    EXPECT_EQ(test::read_file(path), "");
    EXPECT_EQ(os.remembered, std::vector<std::string>{path});
    EXPECT_TRUE(os.deleted.empty());

    // Moved, the file has one owner still.
    TemporaryCopy moved = std::move(*copy);
    copy.reset();
    EXPECT_TRUE(test::file_exists(path));
    EXPECT_EQ(moved.path(), path);
  }
  EXPECT_FALSE(test::file_exists(path));
  EXPECT_EQ(os.deleted, std::vector<std::string>{path});
  EXPECT_EQ(os.forgotten, std::vector<std::string>{path});
  EXPECT_EQ(test::read_file(dir.file("scan.tif")), "the user's own file");
}

TEST(TemporaryCopy, RemovedEarlyItStaysRemoved) {
  RecordingPlatform os;
  test::TempDir dir;
  std::optional<TemporaryCopy> copy = TemporaryCopy::create(os, dir.path() + "/", "a.tif");
  ASSERT_TRUE(copy.has_value());
  const std::string path = copy->path();
  copy->remove();
  EXPECT_FALSE(test::file_exists(path));
  copy->remove();
  copy.reset();
  EXPECT_EQ(os.deleted, std::vector<std::string>{path});
}

TEST(TemporaryCopy, NoneInAFolderThatCannotTakeIt) {
  RecordingPlatform os;
  test::TempDir dir;
  EXPECT_FALSE(TemporaryCopy::create(os, dir.path() + "/missing/", "a.tif").has_value());
  EXPECT_TRUE(os.remembered.empty());
}

}  // namespace
}  // namespace tessconv
