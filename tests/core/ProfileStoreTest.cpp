/*
 * Exercises the profile store against real files: listing, creating, reading, writing, importing
 * and removing profiles in the diy folder under the run directory. The fixture points the
 * process-wide run directory at a temporary folder and keeps import sources in a second one. Tests
 * prepare files directly, call ProfileStore, then compare bytes, attributes or whole-folder
 * snapshots, so that a refused call is also shown to have changed nothing. Two parameterized
 * suites run the same operations over names that must be refused and names that must work. Failing
 * writes and reparse points are simulated by scoped objects whose effect ends with their block.
 */
#include "core/ProfileStore.h"

#include "core/Handles.h"
#include "core/HostsPaths.h"
#include "tests/support/FailingWrites.h"
#include "tests/support/FileState.h"
#include "tests/support/OnePiece.h"
#include "tests/support/ReparsePoint.h"
#include "tests/support/SystemFolders.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

namespace {

// Wine reports the archive bit on every file.
constexpr DWORD kArchive = FILE_ATTRIBUTE_ARCHIVE;

// The bytes read for a profile, all of them.
Text bytesRead(const Text& name) {
    // A missing profile and an empty one both come out as "" here; a test that must tell them
    // apart looks at the read's result instead.
    const TextSource source = ProfileStore::read(name).source;
    return Text(source.data(), source.size());
}

// Gives each test a run folder and an outside folder of its own. The diy folder is not made here,
// since some tests start without it; the others call makeFolder first.
class ProfileStoreTest : public ::testing::Test {
  protected:
    Text diy() const { return run_ / "diy"; }
    Text profile(const Text& name) const { return diy() + "\\" + name; }
    // CreateDirectoryA fails when the folder is there already, so this must come before anything
    // that creates it and be called once. The assertion ends only this helper, not the calling
    // test.
    void makeFolder() const { ASSERT_TRUE(CreateDirectoryA(diy().c_str(), nullptr)); }

    TempFolder run_{"run"};
    TempFolder outside_{"src"};
    // Declared after run_, whose path it needs: members are built in order and destroyed in
    // reverse, so the guard ends before the folder it points to.
    RunDirectoryGuard runDirectory_{run_.path()};
};

} // namespace

TEST_F(ProfileStoreTest, WithoutAFolderNothingIsListedReadWrittenOrRemoved) {
    EXPECT_TRUE(ProfileStore::list().empty());
    EXPECT_EQ(bytesRead("a"), "");
    ProfileStore::write("a", OnePiece("127.0.0.1 a"));
    EXPECT_FALSE(fileExists(diy())) << "write must not create the folder";
    EXPECT_FALSE(ProfileStore::remove("a"));
    EXPECT_TRUE(snapshot(run_.path()).empty());
}

TEST_F(ProfileStoreTest, CreateMakesTheFolderAndAnEmptyProfile) {
    EXPECT_EQ(ProfileStore::create("new"), CreateOutcome::Created);
    ASSERT_TRUE(fileExists(profile("new")));
    EXPECT_EQ(readFileBytes(profile("new")), "");
    EXPECT_EQ(bytesRead("new"), "");
    EXPECT_EQ(ProfileStore::list(), std::vector<Text>{"new"});
}

TEST_F(ProfileStoreTest, ImportWithoutAFolderCreatesItAndCopies) {
    const Text source = outside_ / "source.txt";
    // The length is given because the text holds a zero byte: 11 characters, CR LF, the zero and 4
    // more make 18. Without it the Text would end after 13 bytes and copying past a zero would go
    // untested.
    writeFileBytes(source, Text("127.0.0.1 a\r\n\0tail", 18));
    EXPECT_EQ(ProfileStore::importCopy(source, "imported"), ImportOutcome::Copied);
    EXPECT_EQ(readFileBytes(profile("imported")), Text("127.0.0.1 a\r\n\0tail", 18))
        << "copied byte for byte";
}

TEST_F(ProfileStoreTest, ImportFailsAtTheFolderWhenTheRunDirectoryIsGone) {
    // The run directory itself is absent here, and the import must not create it to make room for
    // the diy folder.
    HostsPaths::setRunDirectory(run_ / "missing");
    const Text source = outside_ / "source.txt";
    writeFileBytes(source, "x");
    EXPECT_EQ(ProfileStore::importCopy(source, "p"), ImportOutcome::FolderCreationFailed);
    EXPECT_TRUE(snapshot(run_.path()).empty());
}

TEST_F(ProfileStoreTest, ListsFilesInFileSystemOrderWithHiddenOnesButNoFolders) {
    makeFolder();
    for (const char* name : {"zeta", "alpha", "Mid", "hidden", "locked", "b.txt"})
        writeFileBytes(profile(name), name);
    ASSERT_TRUE(SetFileAttributesA(profile("hidden").c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(
        SetFileAttributesA(profile("locked").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM));
    ASSERT_TRUE(CreateDirectoryA(profile("sub").c_str(), nullptr));
    writeFileBytes(profile("sub") + "\\inner", "x");

    // The order the file system itself gives, whatever it is.
    std::vector<Text> expected;
    WIN32_FIND_DATAA entry{};
    UniqueFindHandle search(FindFirstFileA((diy() + "\\*").c_str(), &entry));
    ASSERT_TRUE(search);
    do {
        // The directory test also drops the entries "." and "..", which the search returns with
        // the rest.
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) expected.push_back(entry.cFileName);
    } while (FindNextFileA(search.get(), &entry));

    // Six files were written; this keeps the comparison below from passing on two empty or
    // shortened lists.
    EXPECT_EQ(expected.size(), 6u);
    EXPECT_EQ(ProfileStore::list(), expected);
}

TEST_F(ProfileStoreTest, ALeftoverTemporaryFileOfAKilledSaveIsNotAProfile) {
    makeFolder();
    // The suffix .~saving marks a temporary file, and its letter case does not matter. Saving x
    // has to cope with a leftover under the very name it needs: it is replaced and then gone.
    writeFileBytes(profile("x"), "old");
    writeFileBytes(profile("x.~saving"), "half written");
    writeFileBytes(profile("y.~SAVING"), "another's, in other letter case");
    EXPECT_EQ(ProfileStore::list(), std::vector<Text>{"x"});
    ProfileStore::write("x", OnePiece("new"));
    EXPECT_EQ(readFileBytes(profile("x")), "new");
    EXPECT_FALSE(fileExists(profile("x.~saving")));
}

TEST_F(ProfileStoreTest, CreateNeverChangesAnExistingProfile) {
    makeFolder();
    writeFileBytes(profile("keep"), "127.0.0.1 keep");
    writeFileBytes(profile("locked"), "127.0.0.1 locked");
    ASSERT_TRUE(SetFileAttributesA(profile("locked").c_str(), FILE_ATTRIBUTE_READONLY));

    EXPECT_EQ(ProfileStore::create("keep"), CreateOutcome::AlreadyExists);
    EXPECT_EQ(ProfileStore::create("KEEP"), CreateOutcome::AlreadyExists) << "letter case is ignored";
    EXPECT_EQ(ProfileStore::create("locked"), CreateOutcome::AlreadyExists);
    EXPECT_EQ(readFileBytes(profile("keep")), "127.0.0.1 keep");
    EXPECT_EQ(readFileBytes(profile("locked")), "127.0.0.1 locked");
    // The archive bit is masked out of the actual value; what remains must be the read-only bit
    // alone, so create did not clear it.
    EXPECT_EQ(GetFileAttributesA(profile("locked").c_str()) & ~kArchive, DWORD{FILE_ATTRIBUTE_READONLY});
}

// The text ends at a zero byte, but the bytes are kept whole: a save of the unedited text writes them.
TEST_F(ProfileStoreTest, ReadKeepsEveryByteWithItsEncodingAndWriteJoinsPieces) {
    makeFolder();
    // Twenty bytes: a mark of 3, 11 characters, a zero, "rest" and the literal's own closing zero.
    // The literal is split because a hex escape takes in every following hex digit, so \xBF
    // followed by 127 would be read as one escape.
    const Text bytes("\xEF\xBB\xBF"
                     "127.0.0.1 a\0rest",
                     20);
    writeFileBytes(profile("z"), bytes);
    const TextSource source = ProfileStore::read("z").source;
    EXPECT_EQ(source.encoding, TextEncoding::Utf8Bom);
    EXPECT_EQ(bytesRead("z"), bytes);
    EXPECT_EQ(source.decoded(), L"127.0.0.1 a");
    const std::string_view pieces[] = {"12", "", "7.0.0.1"};
    ProfileStore::write("z", pieces);
    EXPECT_EQ(readFileBytes(profile("z")), "127.0.0.1");
    EXPECT_EQ(ProfileStore::read("missing").source.size(), 0u);
    ProfileStore::write("z", OnePiece(""));
    EXPECT_TRUE(fileExists(profile("z")));
    EXPECT_EQ(readFileBytes(profile("z")), "");
}

TEST_F(ProfileStoreTest, ImportReplacesAnExistingProfile) {
    makeFolder();
    writeFileBytes(profile("p"), "old content that is longer than the new one");
    const Text source = outside_ / "new.txt";
    writeFileBytes(source, "new");
    EXPECT_EQ(ProfileStore::importCopy(source, "p"), ImportOutcome::Copied);
    EXPECT_EQ(readFileBytes(profile("p")), "new");
    EXPECT_EQ(readFileBytes(source), "new");
}

// A copy that fails while the folder exists leads to a folder creation that fails too.
TEST_F(ProfileStoreTest, ImportThatCannotCopyIntoAnExistingFolderReportsTheFolder) {
    makeFolder();
    writeFileBytes(profile("locked"), "kept");
    ASSERT_TRUE(SetFileAttributesA(profile("locked").c_str(), FILE_ATTRIBUTE_READONLY));
    writeFileBytes(profile("hidden"), "kept");
    ASSERT_TRUE(SetFileAttributesA(profile("hidden").c_str(), FILE_ATTRIBUTE_HIDDEN));
    writeFileBytes(profile("self"), "itself");
    const Text source = outside_ / "held.txt";
    writeFileBytes(source, "held open");
    const Text readable = outside_ / "readable.txt";
    // Readable without trouble, so the two failures that use it come from the target profile and
    // not from the source.
    writeFileBytes(readable, "readable");

    // The source held open with no sharing cannot be read.
    UniqueHandle holder(CreateFileA(source.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(holder);

    // A copy goes through a temporary file beside the profile: it may come and go, nothing else.
    const Snapshot before = withoutFolderTimes(snapshot(run_.path()));
    EXPECT_EQ(ProfileStore::importCopy(outside_ / "missing.txt", "a"), ImportOutcome::FolderCreationFailed);
    EXPECT_EQ(ProfileStore::importCopy(source, "b"), ImportOutcome::FolderCreationFailed);
    EXPECT_EQ(ProfileStore::importCopy(readable, "locked"), ImportOutcome::FolderCreationFailed);
    EXPECT_EQ(ProfileStore::importCopy(readable, "hidden"), ImportOutcome::FolderCreationFailed);
    EXPECT_EQ(ProfileStore::importCopy(profile("self"), "self"), ImportOutcome::FolderCreationFailed);
    // Folder times are left out on both sides because a temporary file that comes and goes changes
    // them.
    EXPECT_EQ(withoutFolderTimes(snapshot(run_.path())), before);
}

TEST_F(ProfileStoreTest, RemoveDeletesOnlyAWritableExistingProfile) {
    makeFolder();
    writeFileBytes(profile("gone"), "x");
    writeFileBytes(profile("locked"), "kept");
    ASSERT_TRUE(SetFileAttributesA(profile("locked").c_str(), FILE_ATTRIBUTE_READONLY));

    EXPECT_TRUE(ProfileStore::remove("gone"));
    EXPECT_FALSE(fileExists(profile("gone")));
    EXPECT_FALSE(ProfileStore::remove("gone"));
    EXPECT_FALSE(ProfileStore::remove("locked"));
    EXPECT_EQ(readFileBytes(profile("locked")), "kept");
}

// The folder is its user's: a second name of a file outside it, or (shown through the seam, as Wine makes
// no reparse point) a link in place of the folder or of a profile, is refused as a locked place is, and
// nothing inside or outside the folder changes.
TEST_F(ProfileStoreTest, LinksInTheFolderAreRefusedAndNothingIsWrittenAnywhere) {
    makeFolder();
    writeFileBytes(profile("own"), "own");
    writeFileBytes(outside_ / "victim", "victim");
    // A hard link gives one file two names, so writing through the profile in place would change
    // victim outside the folder.
    ASSERT_TRUE(CreateHardLinkA(profile("linked").c_str(), (outside_ / "victim").c_str(), nullptr));
    const Text source = outside_ / "source.txt";
    writeFileBytes(source, "imported");
    const Snapshot inside = snapshot(run_.path());
    const Snapshot outside = snapshot(outside_.path());
    const auto nothingChanged = [&](const Text& what) {
        EXPECT_EQ(snapshot(run_.path()), inside) << what;
        EXPECT_EQ(snapshot(outside_.path()), outside) << what;
    };

    EXPECT_FALSE(ProfileStore::write("linked", OnePiece("written")));
    EXPECT_FALSE(ProfileStore::remove("linked"));
    EXPECT_EQ(ProfileStore::importCopy(source, "linked"), ImportOutcome::FolderCreationFailed);
    EXPECT_EQ(ProfileStore::create("linked"), CreateOutcome::AlreadyExists);
    nothingChanged("a second name");

    // The reparse point is shown first on the folder and then on the profile itself. Either one is
    // enough to refuse all three calls.
    for (const Text& place : {diy(), profile("own")}) {
        const ReparsePointAt link(place);
        EXPECT_FALSE(ProfileStore::write("own", OnePiece("written"))) << place;
        EXPECT_FALSE(ProfileStore::remove("own")) << place;
        EXPECT_EQ(ProfileStore::importCopy(source, "own"), ImportOutcome::FolderCreationFailed) << place;
        // At least one query must have gone through the seam; otherwise the refusals would prove
        // nothing about the link.
        EXPECT_GT(link.queries(), 0) << place;
        nothingChanged(place);
    }
    {
        const ReparsePointAt link(diy());
        EXPECT_EQ(ProfileStore::create("own"), CreateOutcome::Failed) << "not taken in a folder of ours";
        EXPECT_EQ(ProfileStore::create("fresh"), CreateOutcome::Failed);
        EXPECT_EQ(ProfileStore::importCopy(source, "fresh"), ImportOutcome::FolderCreationFailed);
        EXPECT_FALSE(ProfileStore::write("fresh", OnePiece("written")));
        nothingChanged("a linked folder");
    }

    // Both link objects are gone by now. The write that failed above succeeds, which ties the
    // refusal to the link.
    EXPECT_TRUE(ProfileStore::write("own", OnePiece("written"))) << "the same profile, plain again";
    EXPECT_EQ(ProfileStore::create("fresh"), CreateOutcome::Created);
}

// Names that would reach a folder, a drive, a stream, the folder itself, its parent or a device.
class HostileNameTest : public ProfileStoreTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(HostileNameTest, TouchesNoFileAnywhere) {
    const Text name = GetParam();
    // Targets the name could reach if it were used as a path.
    writeFileBytes(run_ / "x", "outside the folder");
    makeFolder();
    writeFileBytes(profile("x"), "profile x");
    // In a path, C:x under the folder means the stream x of the file C, so that file is put there
    // to be hit. The file x serves x:stream in the same way.
    writeFileBytes(profile("C"), "profile C");
    ASSERT_TRUE(CreateDirectoryA(profile("a").c_str(), nullptr));
    writeFileBytes(profile("a") + "\\b", "in a sub-folder");
    const Text source = outside_ / "source.txt";
    writeFileBytes(source, "imported");
    const Snapshot before = snapshot(run_.path());

    EXPECT_EQ(ProfileStore::create(name), CreateOutcome::Failed);
    EXPECT_EQ(snapshot(run_.path()), before) << "create";
    ProfileStore::write(name, OnePiece("written"));
    EXPECT_EQ(snapshot(run_.path()), before) << "write";
    EXPECT_FALSE(ProfileStore::remove(name));
    EXPECT_EQ(snapshot(run_.path()), before) << "remove";
    EXPECT_EQ(ProfileStore::importCopy(source, name), ImportOutcome::FolderCreationFailed);
    EXPECT_EQ(snapshot(run_.path()), before) << "importCopy";
    EXPECT_EQ(bytesRead(name), "");
    EXPECT_FALSE(ProfileStore::isPlainName(name));
}

// Windows drops dots and spaces at the end of a name and reserves device names even with an
// extension. So con.txt and "aux " can reach devices, and "x.~saving. " shortens to x.~saving, the
// temporary file of x; the check has to see through both.
INSTANTIATE_TEST_SUITE_P(Names, HostileNameTest,
                         ::testing::Values("..\\x", "a\\b", "a/b", "C:x", "x:stream", ".", "..", "...", " . ",
                                           "..\\", "\\x", "", "CON", "con.txt", "NUL", "nul.txt", "COM1",
                                           "LPT9.log", "AUX", "aux ", "Prn.x.y", "com9",
                                           // the temporary file through which profile "x" is written
                                           "x.~saving", "x.~SAVING", "X.~Saving.", "x.~saving. ",
                                           "x.~saving  ",
                                           // a lead byte followed by a byte that is no trail byte
                                           "..\x81/x"));

class AcceptedNameTest : public ProfileStoreTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(AcceptedNameTest, WorksInsideTheFolder) {
    const Text name = GetParam();
    const Text source = outside_ / "source.txt";
    writeFileBytes(source, "imported");
    EXPECT_TRUE(ProfileStore::isPlainName(name));

    EXPECT_EQ(ProfileStore::create(name), CreateOutcome::Created);
    EXPECT_EQ(ProfileStore::create(name), CreateOutcome::AlreadyExists);
    ProfileStore::write(name, OnePiece("written"));
    EXPECT_EQ(bytesRead(name), "written");
    EXPECT_EQ(ProfileStore::importCopy(source, name), ImportOutcome::Copied);
    EXPECT_EQ(bytesRead(name), "imported");

    // One file, directly in the folder, and nothing else anywhere.
    const Snapshot files = snapshot(run_.path());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files.begin()->first, "\\diy");
    EXPECT_EQ(ProfileStore::list().size(), 1u);

    EXPECT_TRUE(ProfileStore::remove(name));
    EXPECT_TRUE(ProfileStore::list().empty());
}

// Double dots inside a name are allowed, because only a whole component of dots means a folder. In
// the last two names the byte 5C belongs to a two-byte character, so a search for backslashes byte
// by byte would refuse them wrongly.
INSTANTIATE_TEST_SUITE_P(Names, AcceptedNameTest,
                         ::testing::Values("trailing  ", "  当前  ", "广告屏蔽+谷歌加速", "a..b", "a.b.c",
                                           // 乗: GBK 81 5C, a trail byte that equals a backslash
                                           "\x81\x5C", "x\x81\x5Cy"));

// Saves pass through the path plus a suffix; a profile whose own path just fits must still save.
TEST_F(ProfileStoreTest, ProfilesAtTheEdgeOfThePathLimitSaveAndImport) {
    makeFolder();
    const Text source = outside_ / "source.txt";
    writeFileBytes(source, "imported");
    // MAX_PATH is 260 with the closing zero, so 259 characters is the longest path that fits. The
    // suffix .~saving adds 8: a profile path of 251 gives 259 and fits, while 252 gives 260 and
    // does not. Every length from there to 259 must save all the same.
    for (std::size_t length = 251; length <= 259; ++length) {
        ASSERT_GT(length, diy().size() + 1);
        // The name fills what the folder and one backslash leave over: with a folder path of 40
        // characters, 251 - 40 - 1 = 210 letters.
        const Text name(length - diy().size() - 1, 'p');
        ASSERT_EQ(profile(name).size(), length);
        EXPECT_EQ(ProfileStore::create(name), CreateOutcome::Created) << length;
        EXPECT_TRUE(ProfileStore::write(name, OnePiece("written"))) << length;
        EXPECT_EQ(bytesRead(name), "written") << length;
        EXPECT_EQ(ProfileStore::importCopy(source, name), ImportOutcome::Copied) << length;
        EXPECT_EQ(bytesRead(name), "imported") << length;
        EXPECT_EQ(ProfileStore::list(), std::vector<Text>{name}) << "no temporary file left, " << length;
        EXPECT_TRUE(ProfileStore::remove(name)) << length;
    }
}

TEST_F(ProfileStoreTest, WriteReportsWhetherTheProfileWasSaved) {
    makeFolder();
    const Text tooLong(300 - diy().size() - 1, 'p'); // a full path of 300 characters
    for (const char* name : {"ok", "locked", "read-only", "hidden"})
        writeFileBytes(profile(name), "old");
    ASSERT_TRUE(SetFileAttributesA(profile("read-only").c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(SetFileAttributesA(profile("hidden").c_str(), FILE_ATTRIBUTE_HIDDEN));
    // Taken before the exclusive handle is opened and compared after it is closed, because a file
    // held without sharing cannot be opened for reading in between.
    const Snapshot before = snapshot(run_.path());
    // Here "locked" means held open with share mode 0, unlike the read-only file of that name in
    // other tests.
    UniqueHandle holder(
        CreateFileA(profile("locked").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder);

    EXPECT_FALSE(ProfileStore::write("locked", OnePiece("new")));
    EXPECT_FALSE(ProfileStore::write("read-only", OnePiece("new")));
    EXPECT_FALSE(ProfileStore::write("hidden", OnePiece("new")));
    EXPECT_FALSE(ProfileStore::write(tooLong, OnePiece("new")));
    EXPECT_EQ(ProfileStore::create(tooLong), CreateOutcome::Failed) << "what cannot be saved cannot be made";
    EXPECT_FALSE(ProfileStore::write("x.~SAVING", OnePiece("new")));
    holder.reset();
    EXPECT_EQ(snapshot(run_.path()), before);

    EXPECT_TRUE(ProfileStore::write("ok", OnePiece("new")));
    EXPECT_TRUE(ProfileStore::write("fresh", OnePiece("made")));
    EXPECT_EQ(readFileBytes(profile("ok")), "new");
    EXPECT_EQ(readFileBytes(profile("fresh")), "made");

    HostsPaths::setRunDirectory(run_ / "missing");
    EXPECT_FALSE(ProfileStore::write("ok", OnePiece("new"))) << "no folder";
}

TEST_F(ProfileStoreTest, ReadTellsAMissingProfileFromAnUnreadableOne) {
    makeFolder();
    writeFileBytes(profile("here"), Text("127.0.0.1 a\0tail", 16));
    writeFileBytes(profile("locked"), "locked");
    // UTF-32 is refused by its byte order mark, of either order.
    writeFileBytes(profile("utf32le"), Text("\xFF\xFE\0\0"
                                            "a\0\0\0",
                                            8));
    // The little endian mark above starts with FF FE, which is the whole of the UTF-16 one, so
    // telling them apart takes all four bytes. This mark starts with two zero bytes instead.
    writeFileBytes(profile("utf32be"), Text("\0\0\xFE\xFF\0\0\0"
                                            "a",
                                            8));
    ASSERT_TRUE(CreateDirectoryA(profile("folder").c_str(), nullptr));
    UniqueHandle holder(
        CreateFileA(profile("locked").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder);
    const struct {
        const char* name;
        FileIo::ReadResult result;
        const wchar_t* text;
    } cases[] = {
        {"here", FileIo::ReadResult::Read, L"127.0.0.1 a"},
        {"gone", FileIo::ReadResult::Missing, L""},
        {"", FileIo::ReadResult::Missing, L""},
        {"locked", FileIo::ReadResult::Unreadable, L""},
        {"folder", FileIo::ReadResult::Unreadable, L""},
        {"utf32le", FileIo::ReadResult::Unreadable, L""},
        {"utf32be", FileIo::ReadResult::Unreadable, L""},
    };
    for (const auto& c : cases) {
        const FileIo::TextRead read = ProfileStore::read(c.name);
        EXPECT_EQ(read.result, c.result) << c.name;
        EXPECT_EQ(read.source.decoded(), c.text) << c.name;
    }
}

TEST_F(ProfileStoreTest, AnImportFailingMidwayLeavesTheOldProfileWhole) {
    makeFolder();
    const Text old = Text("127.0.0.1 old\r\n\0kept", 20);
    writeFileBytes(profile("p"), old);
    // Larger than one piece of the copy, and no byte in its place by chance.
    Text large(3 * 1024 * 1024 + 7, '\0');
    // The quotient shifts the pattern at every 251st byte, so it does not repeat every 256: byte 0
    // is 0, and byte 256 is 1792 + 1 = 1793, whose low 8 bits are 1.
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 7 + i / 251);
    const Text source = outside_ / "large.txt";
    writeFileBytes(source, large);

    {
        const FailingWrites diskFull(1); // the first piece arrives, then the volume fills up
        EXPECT_EQ(ProfileStore::importCopy(source, "p"), ImportOutcome::FolderCreationFailed)
            << "the folder exists, so creating it fails";
    }
    EXPECT_EQ(readFileBytes(profile("p")), old);
    EXPECT_EQ(ProfileStore::list(), std::vector<Text>{"p"}) << "no temporary file left";

    // The same call now succeeds, so the failed one left nothing behind that blocks it.
    EXPECT_EQ(ProfileStore::importCopy(source, "p"), ImportOutcome::Copied);
    // EXPECT_TRUE on a comparison keeps a failure from printing both texts of 3 MiB.
    EXPECT_TRUE(readFileBytes(profile("p")) == large) << "copied byte for byte";
    EXPECT_EQ(ProfileStore::list(), std::vector<Text>{"p"});
}
