/*
 * Checks which name ImageName gives an image under the Relative, Base and Full rules, with and
 * without its extension, and which texts ImageNamesNamed takes for those rules. The first test
 * walks a table of cases; the second hands one variable from call to call.
 */
#include "ImageNames.h"

#include <gtest/gtest.h>

#include <string>

using namespace morvane;

namespace {

TEST(ImageNamesTest, EachRuleNamesTheImagesOfAFolderAndAFileGivenAlone) {
    struct Case {
        const char* folder;  // empty for a file given alone
        // The path below `folder`, or the whole path as given when `folder` is empty.
        const char* inside;
        ImageNames names;
        // Drops only what follows the last dot, and the dot: "gui/a.b.png" becomes "gui/a.b".
        bool strip;
        const char* name;
    };
    const Case cases[] = {
        {"sprites", "a.png", ImageNames::Relative, false, "a.png"},
        {"sprites", "gui/hud/a.png", ImageNames::Relative, false, "gui/hud/a.png"},
        {"sprites", "gui/hud/a.png", ImageNames::Base, false, "a.png"},
        {"sprites", "gui/hud/a.png", ImageNames::Full, false, "sprites/gui/hud/a.png"},
        {"sprites/", "a.png", ImageNames::Full, false, "sprites/a.png"},
        {"/abs/sprites", "a.png", ImageNames::Full, false, "/abs/sprites/a.png"},
        {"", "../x/b.tga", ImageNames::Relative, false, "../x/b.tga"},
        {"", "../x/b.tga", ImageNames::Base, false, "b.tga"},
        {"", "../x/b.tga", ImageNames::Full, false, "../x/b.tga"},
        {"sprites", "gui/a.b.png", ImageNames::Relative, true, "gui/a.b"},
        {"sprites", "gui/a.b.png", ImageNames::Base, true, "a.b"},
        {"sprites", "gui/a.b.png", ImageNames::Full, true, "sprites/gui/a.b"},
        // No extension to drop: none at all, a dot in a folder's name only,
        // a name that is all extension.
        {"", "sprite with no extension", ImageNames::Relative, true, "sprite with no extension"},
        {"", "v1.2/sprite", ImageNames::Relative, true, "v1.2/sprite"},
        {"", "dir/.png", ImageNames::Relative, true, "dir/.png"},
    };
    for (const Case& c : cases) {
        // All rows share one EXPECT line, so the trace tells which paths failed.
        SCOPED_TRACE(std::string(c.folder) + " " + c.inside);
        EXPECT_EQ(ImageName(c.folder, c.inside, {c.names, c.strip}), c.name);
    }
}

TEST(ImageNamesTest, TheRulesAreKnownByTheirNamesOnly) {
    // Each accepted text below asks for another value than the variable holds, so a call that
    // returns true without setting it is caught.
    ImageNames names = ImageNames::Relative;
    EXPECT_TRUE(ImageNamesNamed("base", names));
    EXPECT_EQ(names, ImageNames::Base);
    EXPECT_TRUE(ImageNamesNamed("full", names));
    EXPECT_EQ(names, ImageNames::Full);
    EXPECT_TRUE(ImageNamesNamed("relative", names));
    EXPECT_EQ(names, ImageNames::Relative);
    // The match is exact: other case, a longer word or a trailing space is refused.
    for (const char* text : {"", "Base", "basename", "full ", "path"}) {
        EXPECT_FALSE(ImageNamesNamed(text, names)) << text;
    }
}

}  // namespace
