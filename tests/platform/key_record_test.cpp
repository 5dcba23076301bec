#include "platform/key_record.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/key_script.h"
#include "platform/memory_console.h"

namespace gavrol {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class KeyRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/gvrecXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = dir_ + "/keys.rec";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
  std::string path_;
};

// Every key a reader can meet reads back from its script text as itself.
TEST(KeyScriptText, ReadsBackAsTheSameKey) {
  std::vector<Key> keys = {Key::Char('a'),  Key::Char('<'),  Key::Char('>'), Key::Char(' '),
                           Key::Char(kEnter), Key::Char(kBackspace), Key::Char(kEscape),
                           Key::Char(kTab), Key::Char(1),  Key::Char(26), Key::Char(0x82),
                           Key::Char(0xFF), Key::Extended(scan::kUp), Key::Extended(scan::kF1),
                           Key::Extended(68), Key::Extended(71), Key::Extended(84),
                           Key::Extended(133)};
  std::string script;
  for (Key key : keys) script += KeyScriptText(key);
  std::vector<Key> read;
  for (const auto& group : ParseKeyScript(script)) {
    ASSERT_EQ(group.size(), 1u);
    read.push_back(group[0]);
  }
  EXPECT_EQ(read, keys);
}

TEST(KeyScriptText, CommentsAreSkippedAndOtherTextKeepsItsMeaning) {
  auto keys = ParseKeyScript("<#2026-12-25T09:00:00.000Z>a<# note >b<Burst>c<#x>d</Burst>");
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0], std::vector<Key>{Key::Char('a')});
  EXPECT_EQ(keys[1], std::vector<Key>{Key::Char('b')});
  EXPECT_EQ(keys[2], (std::vector<Key>{Key::Char('c'), Key::Char('d')}));
  // Texts that are no name stay keystrokes, as before.
  EXPECT_EQ(ParseKeyScript("<Scan0>").size(), 7u);
  EXPECT_EQ(ParseKeyScript("<Scan256>").size(), 9u);
  EXPECT_EQ(ParseKeyScript("< #>").size(), 4u);
}

TEST(KeyTimeToken, IsUtcWithMilliseconds) {
  using namespace std::chrono;
  const system_clock::time_point t{milliseconds(1798189200250LL)};
  EXPECT_EQ(KeyTimeToken(t), "<#2026-12-25T09:00:00.250Z>");
}

TEST_F(KeyRecordTest, IsANewFileOfItsOwnerAlone) {
  { KeyRecord record(path_); }
  struct stat st;
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_TRUE(ReadAll(path_).starts_with("<#gavrol 2.01 key record, started 20"));
  // An existing file is never replaced.
  std::ofstream(path_) << "earlier";
  try {
    KeyRecord again(path_);
    ADD_FAILURE() << "an existing file was taken";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(path_ + " already exists"), std::string::npos);
  }
  EXPECT_EQ(ReadAll(path_), "earlier");
  // Nor is the target of a symbolic link.
  std::filesystem::create_symlink(path_, dir_ + "/link");
  EXPECT_THROW(KeyRecord linked(dir_ + "/link"), std::runtime_error);
  EXPECT_EQ(ReadAll(path_), "earlier");
}

// The keys reads returned are kept; those purges and "any key" waits threw
// away are not, since a replay types a key only when the program waits; an
// F1 found typed ahead is kept together with the key before it.
TEST_F(KeyRecordTest, KeepsTheKeysReadAndTheirF1TypedAhead) {
  MemoryConsole console;
  KeyRecord record(path_);
  console.SetKeyObserver(&record);
  console.ArmF1Trap(true);
  console.TypeBurst({Key::Char('a'), Key::Char('x'), Key::Char('y')});
  console.Type(Key::Char('<'));
  console.TypeBurst({Key::Char(kEnter), Key::Extended(scan::kF1)});
  console.Type(Key::Extended(scan::kF1));

  EXPECT_EQ(console.ReadKey(), Key::Char('a'));
  console.DiscardPending();  // x and y: purged
  EXPECT_EQ(console.ReadKey(), Key::Char('<'));
  EXPECT_EQ(console.ReadKey(), Key::Char(kEnter));
  EXPECT_THROW(console.CheckF1(), ReturnToMainMenu);  // between the steps of work
  EXPECT_THROW(console.ReadKey(), ReturnToMainMenu);  // at a key read

  std::string text = ReadAll(path_);
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_EQ(lines.size(), 5u) << text;
  auto key_of = [](const std::string& line) { return line.substr(line.find('>') + 1); };
  EXPECT_EQ(key_of(lines[1]), "a");
  EXPECT_EQ(key_of(lines[2]), "<lt>");
  EXPECT_EQ(key_of(lines[3]).substr(0, 14), "<Burst><Enter>");
  EXPECT_TRUE(lines[3].ends_with("<F1></Burst>")) << lines[3];
  EXPECT_EQ(key_of(lines[4]), "<F1>");

  // Read back, the record gives the same keys in the same groups.
  auto replay = ParseKeyScript(text);
  ASSERT_EQ(replay.size(), 4u);
  EXPECT_EQ(replay[2], (std::vector<Key>{Key::Char(kEnter), Key::Extended(scan::kF1)}));
}

}  // namespace
}  // namespace gavrol
