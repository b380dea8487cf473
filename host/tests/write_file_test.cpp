/*
 * Checks write_text_file from two sides: called directly, and through the write_file command,
 * which has to refuse wrong arguments before it touches a file. Tests that need files work in a
 * temporary folder of their own and read the bytes back; the replacement tests also list the
 * folder to see that no temporary stays. An ordinary file is replaced as a whole, so a failed
 * write leaves the old text, while a file with several links or a pipe is written in place. Error
 * texts are compared word for word, number included.
 */
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "core/bridge.hpp"
#include "core/write_file.hpp"
#include "file_text.hpp"

namespace murmurel {
namespace {

namespace fs = std::filesystem;
using testing_support::put;
using testing_support::slurp;

class WriteFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/murmurel-write-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// One write: what the file holds beforehand, and the text that must be there afterwards, byte for
// byte.
struct ContentCase {
  const char* name;
  std::optional<std::string> before;  // nothing: the file does not exist yet
  std::string contents;
};

// Test names, not bytes, in listings.
void PrintTo(const ContentCase& c, std::ostream* out) {
  *out << c.name;
}

// Joins the temporary folder to a parameter, so each case runs as a test of its own in a fresh
// folder.
class WriteFileContent : public WriteFileTest, public ::testing::WithParamInterface<ContentCase> {};

TEST_P(WriteFileContent, LeavesExactlyTheNewText) {
  const ContentCase& c = GetParam();
  const fs::path target = dir_ / "out.json";
  if (c.before) put(target, *c.before);
  const Result<void> written = write_text_file(target.string(), c.contents);
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_EQ(slurp(target), c.contents);
}

// ShorterOverLonger puts 5 bytes over 10000 and would show a tail of x's if the old length
// survived. The embedded NUL needs the explicit count of 3, or the string would end after "a".
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteFileContent,
    ::testing::Values(ContentCase{"NewFile", std::nullopt, "{\n  \"app\": \"murmurel\"\n}"},
                      ContentCase{"EmptyOverFullFile", std::string("something that was there"), ""},
                      ContentCase{"EmptyNewFile", std::nullopt, ""},
                      ContentCase{"ShorterOverLonger", std::string(10000, 'x'), "short"},
                      ContentCase{"Utf8KeptAsBytes", std::nullopt,
                                  "Caf\xc3\xa9 \xe2\x80\xa6 \xf0\x9f\x93\x88"},
                      ContentCase{"EmbeddedNulInContents", std::nullopt, std::string("a\0b", 3)}),
    [](const auto& info) { return std::string(info.param.name); });

// One path that cannot be written, and the exact text the caller gets for it.
struct FailureCase {
  const char* name;
  std::string relative_path;  // under the test folder
  std::string expected_error;
};

// Test names, not bytes, in listings.
void PrintTo(const FailureCase& c, std::ostream* out) {
  *out << c.name;
}

class WriteFileFailure : public WriteFileTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WriteFileFailure, AnswersTheErrorTextAndCreatesNothing) {
  const FailureCase& c = GetParam();
  // Serves twice: it is the target of the PathIsAFolder case and the one entry that may be there
  // at the end.
  fs::create_directory(dir_ / "folder");
  const Result<void> written = write_text_file((dir_ / c.relative_path).string(), "text");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), c.expected_error);
  // Nothing new appeared and the folder is as it was.
  std::size_t entries = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
    EXPECT_EQ(entry.path(), dir_ / "folder");
    ++entries;
  }
  // The loop shows that nothing else appeared; the count shows that the folder itself is still
  // there.
  EXPECT_EQ(entries, 1u);
}

// The first two texts come from system errors. The NUL case cannot, because a system call would
// read the path as ending at "out", so it has to be refused beforehand.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteFileFailure,
    ::testing::Values(FailureCase{"MissingFolder", "no-such-folder/out.json",
                                  "No such file or directory (os error 2)"},
                      FailureCase{"PathIsAFolder", "folder", "Is a directory (os error 21)"},
                      FailureCase{"NulInPath", std::string("out\0.json", 9),
                                  "file name contained an unexpected NUL byte"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WriteFileTest, NulInPathTouchesNothingEvenWhenThePrefixExists) {
  const fs::path target = dir_ / "out.json";
  put(target, "keep");
  const std::string path = target.string() + std::string("\0tail", 5);
  // The contents are empty on purpose: a path cut at the NUL would name the existing out.json and
  // leave it with no text.
  const Result<void> written = write_text_file(path, "");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "file name contained an unexpected NUL byte");
  EXPECT_EQ(slurp(target), "keep");
}

TEST_F(WriteFileTest, NewFileGets0666LessTheUmask) {
  // The umask belongs to the whole process, so it is set to a known value and put back before an
  // assertion can leave the test.
  const mode_t previous = umask(022);
  const Result<void> written = write_text_file((dir_ / "new.json").string(), "x");
  umask(previous);
  ASSERT_TRUE(written.ok()) << written.error();
  struct stat info {};
  ASSERT_EQ(stat((dir_ / "new.json").c_str(), &info), 0);
  // 0666 with the bits of 022 taken away leaves 0644.
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(WriteFileTest, FollowsASymbolicLink) {
  put(dir_ / "real.json", "old contents");
  fs::create_symlink(dir_ / "real.json", dir_ / "link.json");
  ASSERT_TRUE(write_text_file((dir_ / "link.json").string(), "new").ok());
  EXPECT_EQ(slurp(dir_ / "real.json"), "new");
  // Renaming a new file over the link's own name would turn the link into a plain file and leave
  // real.json as it was.
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.json"));
}

TEST_F(WriteFileTest, RelativePathCountsFromTheWorkingDirectory) {
  const fs::path previous = fs::current_path();
  // The working directory is shared by the whole process. It is put back before the assertions,
  // and before TearDown removes this folder.
  fs::current_path(dir_);
  const Result<void> written = write_text_file("relative.json", "here");
  fs::current_path(previous);
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_EQ(slurp(dir_ / "relative.json"), "here");
}

TEST(WriteFileDevice, AFailingWriteReportsTheSystemError) {
  // /dev/full is a Linux device that can be opened but fails writes with ENOSPC, number 28, so a
  // full disk can be tried without filling one.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  const Result<void> written = write_text_file("/dev/full", "does not fit");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "No space left on device (os error 28)");
}

TEST(OsErrorText, FormatsTheMessageAndTheNumber) {
  // The number is passed in, not taken from errno, and appears again after the system's message.
  EXPECT_EQ(os_error_text(2), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(13), "Permission denied (os error 13)");
}

// The command as the page calls it: arguments are checked before the file is opened.
struct ArgumentCase {
  const char* name;
  Json args;  // "@PATH@" stands for the target path
  std::string expected_error;
};

// Test names, not bytes, in listings.
void PrintTo(const ArgumentCase& c, std::ostream* out) {
  *out << c.name;
}

class WriteFileArguments : public WriteFileTest,
                           public ::testing::WithParamInterface<ArgumentCase> {};

// Puts the real target in place of each top-level value that equals the marker. It works on its
// own copy, so the case can be used again for the second target.
Json with_path(Json args, const std::string& path) {
  for (auto& [key, value] : args.items()) {
    if (value == "@PATH@") value = path;
  }
  return args;
}

TEST_P(WriteFileArguments, RefusedBeforeTheFileIsOpened) {
  const ArgumentCase& c = GetParam();
  const CommandTable commands = host_commands();
  const Command* write_file = commands.find("write_file");
  // The pointer is followed below, so a missing command has to end the test here.
  ASSERT_NE(write_file, nullptr);

  const fs::path existing = dir_ / "existing.json";
  put(existing, "untouched");
  // The existing file would show an open that cuts it short, and the absent one an open that
  // creates it.
  for (const fs::path& target : {existing, dir_ / "absent.json"}) {
    const Result<Json> answer = (*write_file)(with_path(c.args, target.string()));
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), c.expected_error);
  }
  EXPECT_EQ(slurp(existing), "untouched");
  EXPECT_FALSE(fs::exists(dir_ / "absent.json"));
}

// In each case one argument is wrong and the message names it, with the JSON type found: 42 is an
// integer, a list an array. MissingPath and PathAsList hold no marker, so with_path leaves them
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteFileArguments,
    ::testing::Values(
        ArgumentCase{
            "MissingContents", Json{{"path", "@PATH@"}},
            "invalid args `contents` for command `write_file`: missing required key contents"},
        ArgumentCase{"NumericContents", Json{{"path", "@PATH@"}, {"contents", 42}},
                     "invalid args `contents` for command `write_file`: invalid type: integer, "
                     "expected a string"},
        ArgumentCase{"NullContents", Json{{"path", "@PATH@"}, {"contents", nullptr}},
                     "invalid args `contents` for command `write_file`: invalid type: null, "
                     "expected a string"},
        ArgumentCase{"MissingPath", Json{{"contents", "text"}},
                     "invalid args `path` for command `write_file`: missing required key path"},
        ArgumentCase{"PathAsList", Json{{"path", Json::array({"a"})}, {"contents", "text"}},
                     "invalid args `path` for command `write_file`: invalid type: array, expected "
                     "a string"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WriteFileTest, CommandAnswersNullAndIgnoresOtherKeys) {
  const CommandTable commands = host_commands();
  const fs::path target = dir_ / "out.json";
  // An unknown key such as mode does not make the command fail.
  const Result<Json> answer = (*commands.find("write_file"))(
      Json{{"path", target.string()}, {"contents", "done"}, {"mode", "append"}});
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_TRUE(answer->is_null());
  EXPECT_EQ(slurp(target), "done");
}

}  // namespace
}  // namespace murmurel

namespace murmurel {
namespace {

// Files in `dir` other than the ones named.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  // Directory order is not fixed; sorting lets the result be compared with a whole expected list,
  // in which a leftover temporary would show.
  std::sort(names.begin(), names.end());
  return names;
}

// Writes past a file-size limit fail with EFBIG, a real failure in the middle
// of the write, as a full disk gives.
class FileSizeLimit {
 public:
  // Lowers the limit for the whole process as long as the object lives, so its scope should hold
  // little more than the write under test.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &before_);
    // The default action of SIGXFSZ ends the process; with the signal ignored, write returns EFBIG
    // instead.
    previous_handler_ = signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit goes down. The hard limit stays, because a process without privileges
    // could not raise it again in the destructor.
    const rlimit limit{bytes, before_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &before_);
    signal(SIGXFSZ, previous_handler_);
  }

 private:
  rlimit before_{};
  sighandler_t previous_handler_;
};

TEST_F(WriteFileTest, AFailedReplacementKeepsTheOldFileWholeAndLeavesNoTemporary) {
  const fs::path target = dir_ / "export.json";
  put(target, "the previous export");
  // Declared outside the block so that it outlives the limit; the starting text would show if the
  // write had not been reached.
  Result<void> written = fail("not run");
  {
    const FileSizeLimit limit(64);
    // The first 64 of the 4096 bytes fit and the rest do not, so the failure comes when part of
    // the text is already written.
    written = write_text_file(target.string(), std::string(4096, 'x'));
  }
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "File too large (os error 27)");
  EXPECT_EQ(slurp(target), "the previous export");
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"export.json"});
}

TEST_F(WriteFileTest, AReplacedFileKeepsItsPermissionsAndLeavesNoTemporary) {
  const fs::path target = dir_ / "export.json";
  put(target, "old");
  // Owner read and write with group read is 0640, a mode that the umask below would not give to a
  // new file.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Under 077 a newly made file gets at most 0600, so finding 0640 afterwards shows that the old
  // mode was carried over on purpose.
  const mode_t previous = umask(077);
  const Result<void> written = write_text_file(target.string(), "new text");
  umask(previous);
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_EQ(slurp(target), "new text");
  struct stat info {};
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"export.json"});
}

TEST_F(WriteFileTest, AFileWithSeveralLinksIsWrittenInPlaceSoEveryNameSeesTheText) {
  put(dir_ / "one.json", "old");
  fs::create_hard_link(dir_ / "one.json", dir_ / "two.json");
  // A rename would give one.json a new file of its own: two.json would still read "old" and the
  // link count would drop to 1.
  ASSERT_TRUE(write_text_file((dir_ / "one.json").string(), "shared").ok());
  EXPECT_EQ(slurp(dir_ / "two.json"), "shared");
  EXPECT_EQ(fs::hard_link_count(dir_ / "one.json"), 2u);
}

TEST_F(WriteFileTest, AFifoIsWrittenInPlaceToItsReader) {
  const fs::path fifo = dir_ / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  // Opening a pipe for writing waits until a reader has opened it, so the reader needs its own
  // thread; its read ends when the writer closes.
  std::thread reader([&] { received = slurp(fifo); });
  const Result<void> written = write_text_file(fifo.string(), "through the pipe");
  // received belongs to the reader thread until this join and may be looked at only afterwards.
  reader.join();
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_EQ(received, "through the pipe");
  // A replacement by rename would have left an ordinary file where the pipe was.
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"pipe"});
}

}  // namespace
}  // namespace murmurel
