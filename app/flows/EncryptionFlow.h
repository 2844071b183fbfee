#pragma once
// Encrypting a file for a recipient into a container beside it (or in a folder the request names).
//
// Names: the recipient name K is the key file's name less its last four characters (".KVK"); the stem is
// the whole source name, "_" and K (report.pdf for bob@example.com.KVK gives report.pdf_bob@example.com), so
// two sources of one folder never give one container. The container Stem + ".KVX" is an LHA archive of two
// members under bare names: Stem + ".RJN", the session key encrypted with the recipient's public key and
// its integrity tag, one line each ended by CR LF, and <source name> + ".Enc", the source encrypted under
// the session key. The session-key member is named like the container with ".RJN" in place of ".KVX", which
// is where readers of this format look for it; ours find it by its ".RJN" alone, so containers named by the
// older rule (the source name less its last four characters) decrypt as well.
//
// One call makes one container for one recipient; several recipients are several calls, each with its own
// fresh session key and tag.

#include <filesystem>
#include <string>

#include "app/flows/FlowCommon.h"
#include "app/flows/IntegrityTag.h"
#include "pubkey/Kova.h"

namespace corvane {

struct TEncryptRequest {
  std::filesystem::path RecipientKeyFile;  // the recipient's ".KVK" file
  std::filesystem::path SourceFile;
  // Consent to replace an existing container of the same name (the wizard asks, the CLI's --force).
  bool ReplaceExisting = false;
  // Where the container goes; empty: the source's folder. It must be an existing folder.
  std::filesystem::path OutputFolder = {};
};

struct TEncryptResult {
  std::filesystem::path Container;  // in the output folder (beside the source unless one was named)
  std::string ContainerStem;        // Stem, kept by the wizard for the after-encryption actions
  std::string RecipientName;        // K: the recipient's e-mail address by convention
};

// Length of a session key: 40 characters from "<" .. "O", drawn from the system CSPRNG. That length marks
// a container whose session-key member carries the integrity tag as its line 2.
inline constexpr std::size_t kSessionKeyLength = kTaggedSessionKeyLength;

// Source name + "_" + K from the source's file name and the recipient key file's name.
std::string ContainerStemFor(const std::string& sourceName, const std::string& recipientKeyFileName);
// A fresh session key.
std::string NewSessionKey();
// The container the request writes: Stem + ".KVX" in the output folder (absolute), so a front end can ask
// about an existing one first.
std::filesystem::path ContainerFileFor(const TEncryptRequest& request);

// Encrypts the source for the recipient. Intermediates live in a private temporary folder in the output
// folder and are removed on every path; the container is written there and renamed into place. An existing
// container of that name is replaced whole with ReplaceExisting, and otherwise refused with EOutputExists,
// before the work and again atomically when placing. The source and the key file are only read; `kova` is
// left holding the recipient's public key. Raises EFileError (source or key file unreadable, folder not
// writable, no such output folder, a name too long for the file system), ESourceChanged (the source
// changed size while read), EDiskFull, EListError (key file of fewer than three lines), EConvertError /
// EKeyStrength (bad strength line), EPublicKeyFile (numbers that give no usable key), EArchiver (packing
// failed), ECancelled.
TEncryptResult EncryptFileForRecipient(const TEncryptRequest& request, TKOVA& kova,
                                       const TFlowProgress& progress = {});

}  // namespace corvane
