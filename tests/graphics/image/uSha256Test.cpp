/*
 * Checks SHA-256 against known digests in two ways: SHA256Hex gives the upper-case hex digest of a
 * buffer in one call, and TSha256 builds the same digest through Init, any number of Update calls,
 * Final and then Digest. Each message is also fed in pieces of varying size, and the empty input
 * is told apart between the two routes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "graphics/image/uSha256.h"

namespace kiv {
namespace {

TEST(Sha256, DigestsOfTheStandardsMessagesInCapitals) {
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1"},
      {std::string(1000000, 'a'), "CDC76E5C9914FB9281A1C7E284D73E67F1809A48A497200E046D39CCC7112CD0"},
      // Padding that just fits the block, that does not, and a whole block.
      {std::string(55, 'a'), "9F4390F8D30C2DD92EC9F095B65E2B9AE9B0A925A5258E241C9F1E910F734318"},
      {std::string(56, 'a'), "B35439A4AC6F0948B6D6F9E3C6AF0F5F590CE20F1BDE7090EF7970686EC6738A"},
      {std::string(64, 'a'), "FFE054FE7AE0CB6DC65C3AF9B61D5209F439851DB43D0BA5997337DF154668EB"},
      // A one-pixel opaque white picture.
      {"\xFF\xFF\xFF\xFF", "AD95131BC0B799C0B1AF477FB14FCF26A6A9F76079E48BF090ACB7E8367BFD0E"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SHA256Hex(c.message.data(), c.message.size()), c.digest) << c.message.size();
    // Fed in uneven pieces, the digest is the same.
    TSha256 pieces;
    // Piece sizes run 1, 14, 27, 40, and so on up to 105, then 21, so pieces cross the 64-byte
    // block edges at many offsets; the last piece is cut to what remains.
    for (size_t at = 0, step = 1; at < c.message.size(); at += step, step = step % 97 + 13)
      pieces.Update(c.message.data() + at, std::min(step, c.message.size() - at));
    pieces.Final();
    EXPECT_EQ(pieces.Digest(), c.digest) << c.message.size();
  }
}

TEST(Sha256, NoBytesGiveTheEmptyTextButTheEmptyMessageHasADigest) {
  // SHA256Hex gives empty text for zero bytes, while TSha256 with no Update still gives the digest
  // of the empty message.
  EXPECT_EQ(SHA256Hex("", 0), "");
  TSha256 empty;
  empty.Final();
  EXPECT_EQ(empty.Digest(), "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
  // Init starts afresh.
  empty.Update("abc", 3);
  // Init throws away the "abc" fed before it, so the result is the digest of a single "abc".
  empty.Init();
  empty.Update("abc", 3);
  empty.Final();
  EXPECT_EQ(empty.Digest(), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
}

}  // namespace
}  // namespace kiv
