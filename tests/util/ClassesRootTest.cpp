/*
 * Exercises a store of keys and values kept in a single file, and the registration of file types
 * that writes to it. The fixture deletes that file around each test, so a test starts with no keys
 * and sees only what it wrote itself. Tests write through SetClassesRootValue or
 * RegisterFileAssociation and read back through the two read functions, where an absent key gives
 * ERROR_FILE_NOT_FOUND.
 */
#include "util/ClassesRoot.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

using namespace qx::util;

namespace {

class ClassesRoot : public ::testing::Test {
protected:
    void SetUp() override { QFile::remove(ClassesRootFile()); }
    void TearDown() override { QFile::remove(ClassesRootFile()); }

    // For keys that must exist: a failed read is recorded as a test failure, with the key's name,
    // and the test goes on. Where absence is expected, call ReadClassesRootDefault directly.
    static QString Default(const QString& key)
    {
        QString out;
        EXPECT_EQ(ReadClassesRootDefault(key, out), ERROR_SUCCESS) << key.toStdString();
        return out;
    }
};

const QString kDoc = QStringLiteral("Quorvex.Document");

} // namespace

TEST_F(ClassesRoot, ValuesRoundTripAndMissingKeysAreReported)
{
    // Starts non-empty so that the check below proves a failed read clears the result.
    QString out = "junk";
    EXPECT_EQ(ReadClassesRootDefault(".htm", out), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(out.isEmpty());

    EXPECT_TRUE(SetClassesRootValue("a\\b\\c", "value with \"quotes\" and %1"));
    EXPECT_TRUE(SetClassesRootValue("a\\b\\c", "named", "Name"));
    EXPECT_EQ(Default("a\\b\\c"), "value with \"quotes\" and %1");
    QString named;
    EXPECT_EQ(ReadClassesRootValue("a\\b\\c", "Name", named), ERROR_SUCCESS);
    EXPECT_EQ(named, "named");
    // A parent key exists once a sub-key does; its default value is empty.
    EXPECT_EQ(Default("a\\b"), "");
}

TEST_F(ClassesRoot, FullRegistrationWritesEveryStep)
{
    // "PLT" and ".PLT" name the same key.
    for (const char* ext : {"PLT", ".PLT"}) {
        // Clears the keys of the first round, which would otherwise satisfy the checks of the
        // second.
        QFile::remove(ClassesRootFile());
        ASSERT_TRUE(RegisterFileAssociation(ext, TRUE)) << ext;
        const QString program = QCoreApplication::applicationFilePath();
        EXPECT_EQ(Default(kDoc), kDoc);
        EXPECT_EQ(Default(kDoc + "\\DefaultIcon"), program + ",0");
        EXPECT_EQ(Default(kDoc + "\\shell\\open\\ddeexec"), "[open(\"%1\")]");
        EXPECT_EQ(Default(kDoc + "\\shell\\open\\ddeexec\\ifexec"), "*");
        EXPECT_EQ(Default(kDoc + "\\shell\\print\\ddeexec"), "[print(\"%1\")]");
        EXPECT_EQ(Default(kDoc + "\\shell\\printto\\ddeexec"), "[printto(\"%1\",\"%2\",\"%3\",\"%4\")]");
        EXPECT_TRUE(Default(kDoc + "\\shell\\open\\command").endsWith(" \"%1\""));
        EXPECT_TRUE(Default(kDoc + "\\shell\\print\\command").endsWith(" -ddenoshow"));
        EXPECT_TRUE(Default(kDoc + "\\shell\\printto\\command").endsWith(" -ddenoshow"));
        EXPECT_EQ(Default(".PLT"), kDoc);
        QString nullFile = "junk";
        EXPECT_EQ(ReadClassesRootValue(".PLT\\ShellNew", "NullFile", nullFile), ERROR_SUCCESS);
        EXPECT_EQ(nullFile, "");
        QString none;
        // This key would appear if a dot were put before an extension that already has one.
        EXPECT_EQ(ReadClassesRootDefault("..PLT", none), ERROR_FILE_NOT_FOUND);
    }
}

TEST_F(ClassesRoot, AnExtensionOwnedByAnotherTypeKeepsItsOwner)
{
    ASSERT_TRUE(SetClassesRootValue(".dwg", "Other.Drawing"));
    // Leaving the extension with its owner still counts as success, so the return value does not
    // tell whether it was taken.
    EXPECT_TRUE(RegisterFileAssociation("dwg", TRUE));
    EXPECT_EQ(Default(".dwg"), "Other.Drawing");
    EXPECT_EQ(Default(kDoc + "\\shell\\printto\\command").isEmpty(), false); // steps 1 to 9 ran
    QString none;
    EXPECT_EQ(ReadClassesRootDefault(".dwg\\ShellNew", none), ERROR_FILE_NOT_FOUND);

    // Registered to us already: written again, ShellNew included.
    ASSERT_TRUE(SetClassesRootValue(".hpg", kDoc));
    EXPECT_TRUE(RegisterFileAssociation(".hpg", TRUE));
    EXPECT_EQ(ReadClassesRootDefault(".hpg\\ShellNew", none), ERROR_SUCCESS);
}

TEST_F(ClassesRoot, PartialRegistrationSkipsIconPrintingAndShellNew)
{
    ASSERT_TRUE(RegisterFileAssociation("plt", FALSE));
    QString out;
    EXPECT_EQ(ReadClassesRootDefault(kDoc + "\\DefaultIcon", out), ERROR_FILE_NOT_FOUND);
    // A parent key exists as soon as a sub-key does, so this one check covers everything below
    // print.
    EXPECT_EQ(ReadClassesRootDefault(kDoc + "\\shell\\print", out), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ReadClassesRootDefault(".plt\\ShellNew", out), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Default(kDoc + "\\shell\\open\\ddeexec\\ifexec"), "*");
    EXPECT_EQ(Default(".plt"), kDoc);
    // A lone dot leaves no extension to register and is refused.
    EXPECT_FALSE(RegisterFileAssociation(".", TRUE));
}
