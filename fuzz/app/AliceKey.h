#pragma once
// The private key the seed containers and session-key lines were made for: the known-answer key pair of
// testdata/vectors/container (1024 bits).

namespace corvane::fuzz {

inline constexpr const char* kAliceP =
    "7893015441666003425925745359385538602725894302638102482455462331881665682989980250012529330921931536437";
inline constexpr const char* kAliceQ =
    "6630375272475061817853432672300370705490375050851735198510160351369050380903396218216103766309038615183";
inline constexpr const char* kAliceG = "65537";
inline constexpr int kAliceKeyStrength = 1024;

}  // namespace corvane::fuzz
