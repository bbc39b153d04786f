// Files written whole or not at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "core/atomic_file.h"
#include "core/exception.h"
#include "core/stream.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own directory, made by mkdtemp from the template, and TearDown removes it
// with everything in it.
class AtomicFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/atomic_file_testXXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        Dir = tmpl;
    }
    void TearDown() override { fs::remove_all(Dir); }
    // Sorted because directory_iterator gives no order; the tests use the list to prove that no
    // temporary file was left behind.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(Dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

    std::string Dir;
};

} // namespace

// Saving through a symbolic link writes the link's target and leaves the link in place; the two
// entries show that no temporary file remains.
TEST_F(AtomicFile, ASymbolicLinkStaysALinkAndItsTargetGetsTheBytes)
{
    const std::string target = Dir + "/data.bin", link = Dir + "/link.bin";
    core::SaveFileAtomically(target, Bytes("old"));
    fs::create_symlink(target, link);
    core::SaveFileAtomically(link, Bytes("new"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(core::LoadFile(target), Bytes("new"));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"data.bin", "link.bin"}));
}

TEST_F(AtomicFile, ANameAtTheFileSystemsLimitIsWritten)
{
    // A 255-character name; the single entry afterwards shows that no temporary file was left
    // beside it.
    const std::string path = Dir + "/" + std::string(255, 'n');
    core::SaveFileAtomically(path, Bytes("x"));
    EXPECT_EQ(core::LoadFile(path), Bytes("x"));
    EXPECT_EQ(Entries().size(), 1u);
}

TEST_F(AtomicFile, WithoutACommitTheOldFileStaysAndNothingIsLeft)
{
    const std::string path = Dir + "/keep.bin";
    core::SaveFileAtomically(path, Bytes("kept"));
    ::chmod(path.c_str(), 0640);
    {
        // The stream is destroyed without a commit, which must discard its temporary file and
        // leave the old bytes.
        core::TAtomicFileStream f(path);
        f.WriteBuffer("half", 4);
        // The temporary file lives in the target's own directory.
        EXPECT_EQ(fs::path(f.TempPath()).parent_path(), fs::path(Dir));
    }
    EXPECT_EQ(core::LoadFile(path), Bytes("kept"));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"keep.bin"}));
    // A committed replacement keeps the permission bits of the file it replaces.
    core::SaveFileAtomically(path, Bytes("new"));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Masking with 07777 keeps the permission bits along with setuid, setgid and sticky, so the
    // check ignores the file type bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(AtomicFile, AFolderThatCannotBeWrittenIsAClearError)
{
    // With the subfolder missing, the save throws core::Exception and leaves nothing in Dir.
    EXPECT_THROW(core::SaveFileAtomically(Dir + "/missing/x.bin", Bytes("x")), core::Exception);
    EXPECT_EQ(Entries().size(), 0u);
}
