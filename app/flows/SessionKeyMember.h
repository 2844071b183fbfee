#pragma once
// The session-key member of a container: line 1 the session key wrapped for the recipient, line 2 (in the
// containers this program makes) the integrity tag.
//
// Whether a container is tagged is decided by the member, never by the key's length alone: each block of
// line 1 is encrypted on its own and the scheme's check only re-encrypts each, so anyone can repeat, drop
// or reorder whole blocks and still pass it. What is accepted:
// - a tag line and a key of kTaggedSessionKeyLength characters: tagged, the tag is checked on the payload;
// - no tag line and a key of kUntaggedSessionKeyLength characters (the original program's containers, or
//   a tagged one whose blocks were dropped down to that length): untagged, decrypted only with consent;
// - anything else is damaged: a key of another length (a block repeated or dropped), a tagged length
//   without its tag (the tag line removed), a tag line with an untagged length, characters outside
//   "<" .. "O", more lines.

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane {

class TKOVA;

// A session key of this length has no tag: the original program's containers.
inline constexpr std::size_t kUntaggedSessionKeyLength = 4;

// The member's text split into its lines (CR, LF or CR LF; blank lines at its end do not count).
struct TSessionKeyText {
  std::string Line;  // line 1
  std::string Tag;   // line 2, empty when there is none
  bool Tagged() const { return !Tag.empty(); }
};

// Raises EContainerError kDamagedContainerText for an empty member, one of more than two lines, or a tag
// line that is not a tag's form.
TSessionKeyText SplitSessionKeyText(std::string_view member);

// The session key of line 1, decrypted with the private key kova holds and checked against the rules
// above. Raises ENotForYourKey when line 1 was not made for that key, EContainerError
// kDamagedContainerText when the key breaks the rules.
std::string RecoverSessionKey(const TSessionKeyText& text, TKOVA& kova);

}  // namespace corvane
