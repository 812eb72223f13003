// What the window shows of a text from outside: controls, bidi controls and invisible
// characters made visible, ordinary text of any script left as it is.
#include <gtest/gtest.h>

#include <string>

#include "core/ShownText.h"

namespace tarvex {
namespace {

// in and out are UTF-8 bytes; name labels a failing case.
struct ShownCase {
    const char* name;
    std::string in;
    std::string out;
};

// The rule these cases show: bidi controls, invisible format characters, C1 controls and malformed
// bytes each become U+FFFD, while C0 controls and DEL become control pictures. A joiner or
// non-joiner stays where it links emoji or letters of a script that uses it, but is replaced
// between Latin letters or at the end. A single final carriage return is dropped as a line end, so
// " nginx\r" gives " nginx", while an earlier one becomes ␍.
TEST(ShownText, MakesWhatHidesOrMovesTextVisible) {
    const std::string bad = "\xEF\xBF\xBD";  // U+FFFD
    for (const ShownCase& c : {
             ShownCase{"plain", "sshd", "sshd"},
             ShownCase{"empty", "", ""},
             ShownCase{"cyrillic", "Установлено", "Установлено"},
             ShownCase{"cjk", "服务器", "服务器"},
             ShownCase{"arabic letters", "مرحبا", "مرحبا"},
             ShownCase{"hebrew", "שלום:80", "שלום:80"},
             ShownCase{"emoji", "🙂 ok", "🙂 ok"},
             ShownCase{"emoji of several (joiners)", "👨‍👩‍👧", "👨‍👩‍👧"},
             ShownCase{"emoji with presentation, joiner", "❤️‍🔥", "❤️‍🔥"},
             ShownCase{"persian non-joiner", "می‌خواهم", "می‌خواهم"},
             ShownCase{"devanagari joiner", "क्‍ष", "क्‍ष"},
             // "sshd" drawn right to left reads "dhss".
             ShownCase{"right-to-left override", "\u202Edhss", bad + "dhss"},
             ShownCase{"isolates and marks", "a\u2067b\u2069c\u200Fd\u200Ee\u061Cf",
                       "a" + bad + "b" + bad + "c" + bad + "d" + bad + "e" + bad + "f"},
             ShownCase{"embeddings", "\u202Ax\u202B\u202C\u202D", bad + "x" + bad + bad + bad},
             ShownCase{"zero-width between latin letters", "pay\u200Bpal\u200Dx\u200Cy\u2060z",
                       "pay" + bad + "pal" + bad + "x" + bad + "y" + bad + "z"},
             ShownCase{"byte order mark", "\uFEFFroot", bad + "root"},
             ShownCase{"soft hyphen", "ad\u00ADmin", "ad" + bad + "min"},
             ShownCase{"line separator", "a\u2028b", "a" + bad + "b"},
             ShownCase{"tag characters", "x\U000E0041\U000E007F", "x" + bad + bad},
             ShownCase{"hangul filler", "\u3164", bad},
             ShownCase{"newline and return", "evil\r\nhost", "evil␍␊host"},
             ShownCase{"a line end's return at the end", " nginx\r", " nginx"},
             ShownCase{"returns before the last", "a\r\r", "a␍"},
             ShownCase{"escape sequence", "\x1b[2J\x1b]0;t\x07", "␛[2J␛]0;t␇"},
             ShownCase{"nul and tab", std::string("a\0b\tc", 5), "a␀b␉c"},
             ShownCase{"delete", "a\x7F", "a␡"},
             ShownCase{"c1 control", "a\u0085b\u009B", "a" + bad + "b" + bad},
             ShownCase{"not utf-8", "a\xFF\xC0\x80z", "a" + bad + bad + bad + "z"},
             ShownCase{"cut short", "a\xE2\x80", "a" + bad + bad},
             ShownCase{"joiner at the end", "👨\u200D", "👨" + bad},
         }) {
        // A malformed sequence yields one U+FFFD per byte: FF C0 80 gives three, and the cut-short
        // E2 80 gives two.
        EXPECT_EQ(ShownText(c.in), c.out) << c.name;
    }
}

// One character for one: a text shows as many characters as it has.
TEST(ShownText, KeepsTheCharacterCount) {
    // Five characters in, five out: the override and the zero-width space each become U+FFFD, and
    // the escape and the line feed each become a picture. A final line feed, unlike a final
    // return, is kept.
    const std::string shown = ShownText("\u202Ea\x1b\u200B\n");
    EXPECT_EQ(shown,
              "\xEF\xBF\xBD"
              "a␛\xEF\xBF\xBD␊");
}

// A field's limit is kept after replacing, on a character boundary.
TEST(ShownText, CutAfterReplacing) {
    // Each control picture is three bytes, so 127 escapes grow to 381. A 127-byte limit then holds
    // 42 pictures in 126 bytes, because a 43rd would need 129.
    const std::string controls(127, '\x1b');  // 127 bytes become 381
    const std::string shown = ShownText(controls, 127);
    EXPECT_EQ(shown.size(), 126u) << "42 whole control pictures of 3 bytes";
    EXPECT_EQ(shown, ShownText(std::string(42, '\x1b')));
    // A text already inside the limit comes back unchanged.
    EXPECT_EQ(ShownText("abc", 127), "abc");
    // "ab\n" becomes "ab␊", which is five bytes. The picture does not fit whole in four, so it is
    // dropped and "ab" remains.
    EXPECT_EQ(ShownText("ab\n", 4), "ab") << "never half a character";
}

}  // namespace
}  // namespace tarvex
