#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace varne::library {

// The bounds of the texts a user gives the record library, in characters (Unicode code
// points), the same for SQLite and PostgreSQL and for every program that writes the library:
// what one engine keeps, the other keeps too. PostgreSQL indexes an asset's folded path, and an
// index entry holds at most about 2,700 bytes: a path of 500 characters of four bytes each fits.
inline constexpr std::size_t kLongestAssetLevel = 200; // one level of an asset path
inline constexpr std::size_t kLongestAssetPath = 500;  // a whole path, the "/" included
inline constexpr std::size_t kLongestNote = 100'000;   // a test's note, an asset's notes
inline constexpr std::size_t kLongestName = 200;       // a name in a field (see below)
// An asset path's key (its levels case-folded and composed) in bytes of UTF-8: only characters
// that grow when folded or composed reach it within kLongestAssetPath.
inline constexpr std::size_t kLongestAssetKeyBytes = 2'000;

// kLongestName bounds: an asset's kind, maker, model and serial number; an expectation's test
// kind, quantity and the texts of its rule; the name a PDF's sign-off gives under "Tested by".

// The text as a message quotes it: a terminal's view of it (bytes that are no text as \xHH), its
// first 80 bytes or so followed by "..." when it is longer.
std::string ShownText(std::string_view text);

// The number of characters (code points) of well-formed UTF-8 text.
std::size_t CharacterCount(std::string_view utf8);

// What is wrong with a text the user gives, named `what` ("the note", "the maker"): that it is
// not UTF-8 (the bytes that are not named as \xHH), or longer than `longest` characters (the
// bound named); empty when nothing is.
std::string TextProblem(std::string_view what, std::string_view text, std::size_t longest);

} // namespace varne::library
