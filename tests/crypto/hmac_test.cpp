// HMAC: RFC 2202 and RFC 4231, RFC 2286 (RIPEMD-160), HMAC over SHA-3, keys
// of one block and one byte more, the calling-order rules, and every
// Wycheproof HMAC case with its expected verdict.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/hash/hmac.h"
#include "foundation/core/memory.h"
#include "hash_test_util.h"

namespace velquor {
namespace {

using hash_test::Bytes;
using hash_test::FromHex;
using hash_test::FromText;
using hash_test::ToHex;

// Computes a MAC with a new object on every call, so no key or message state can carry over; other
// tests use it as the reference for reused objects. The checks are EXPECT because ASSERT needs a
// function returning void. The result is the full-length MAC in lower-case hex.
std::string Mac(int id, const Bytes& key, const Bytes& message) {
  HmacAlgorithm h;
  EXPECT_EQ(0, h.Init(id, key.data(), static_cast<int>(key.size())));
  EXPECT_EQ(0, h.Update(message.data(), static_cast<int>(message.size())));
  EXPECT_EQ(0, h.Final());
  return ToHex(h.ResultData(), static_cast<size_t>(h.ResultLength()));
}

// Key, message and MAC are all hex text. PublishedVectors decodes the first two and compares the
// third as text, so it must be in lower case like the output of ToHex.
struct MacVector {
  int id;
  const char* key;
  const char* message;
  const char* mac;  // a shorter value is a truncated MAC (RFC 2202/4231 case 5)
};

// RFC 2202 (HMAC-MD5, HMAC-SHA-1), RFC 4231 (HMAC-SHA-224/256/384/512),
// RFC 2286 (HMAC-RIPEMD-160) and HMAC-SHA-3 cross-checked with OpenSSL.
const MacVector kPublished[] = {
    {1, "0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "4869205468657265", "9294727a3638bb1c13f48ef8158bfc9d"},  // MD5 case 1
    {1, "4a656665", "7768617420646f2079612077616e7420666f72206e6f7468696e673f", "750c783e6ab0b503eaa86e310a5db738"},  // MD5 case 2
    {1, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd", "56be34521d144c88dbb8c733f0e8b3f6"},  // MD5 case 3
    {1, "0102030405060708090a0b0c0d0e0f10111213141516171819", "cdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcd", "697eaf0aca3a3aea3a75164746ffaa79"},  // MD5 case 4
    {1, "0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c", "546573742057697468205472756e636174696f6e", "56461ef2342edc00f9bab995690efd4c"},  // MD5 case 5
    {1, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "54657374205573696e67204c6172676572205468616e20426c6f636b2d53697a65204b6579202d2048617368204b6579204669727374", "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},  // MD5 case 6
    {1, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "54657374205573696e67204c6172676572205468616e20426c6f636b2d53697a65204b657920616e64204c6172676572205468616e204f6e6520426c6f636b2d53697a652044617461", "6f630fad67cda0ee1fb1f562db3aa53e"},  // MD5 case 7
    {0, "0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "4869205468657265", "b617318655057264e28bc0b6fb378c8ef146be00"},  // SHA-1 case 1
    {0, "4a656665", "7768617420646f2079612077616e7420666f72206e6f7468696e673f", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},  // SHA-1 case 2
    {0, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd", "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},  // SHA-1 case 3
    {0, "0102030405060708090a0b0c0d0e0f10111213141516171819", "cdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcd", "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},  // SHA-1 case 4
    {0, "0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c", "546573742057697468205472756e636174696f6e", "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},  // SHA-1 case 5
    {0, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "54657374205573696e67204c6172676572205468616e20426c6f636b2d53697a65204b6579202d2048617368204b6579204669727374", "aa4ae5e15272d00e95705637ce8a3b55ed402112"},  // SHA-1 case 6
    {0, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "54657374205573696e67204c6172676572205468616e20426c6f636b2d53697a65204b657920616e64204c6172676572205468616e204f6e6520426c6f636b2d53697a652044617461", "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},  // SHA-1 case 7
    {3, "0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "4869205468657265", "896fb1128abbdf196832107cd49df33f47b4b1169912ba4f53684b22"},  // SHA224 case 1
    {3, "4a656665", "7768617420646f2079612077616e7420666f72206e6f7468696e673f", "a30e01098bc6dbbf45690f3a7e9e6d0f8bbea2a39e6148008fd05e44"},  // SHA224 case 2
    {3, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd", "7fb3cb3588c6c1f6ffa9694d7d6ad2649365b0c1f65d69d1ec8333ea"},  // SHA224 case 3
    {3, "0102030405060708090a0b0c0d0e0f10111213141516171819", "cdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcd", "6c11506874013cac6a2abc1bb382627cec6a90d86efc012de7afec5a"},  // SHA224 case 4
    {3, "0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c", "546573742057697468205472756e636174696f6e", "0e2aea68a90c8d37c988bcdb9fca6fa8"},  // SHA224 case 5
    {3, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "54657374205573696e67204c6172676572205468616e20426c6f636b2d53697a65204b6579202d2048617368204b6579204669727374", "95e9a0db962095adaebe9b2d6f0dbce2d499f112f2d2b7273fa6870e"},  // SHA224 case 6
    {3, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "5468697320697320612074657374207573696e672061206c6172676572207468616e20626c6f636b2d73697a65206b657920616e642061206c6172676572207468616e20626c6f636b2d73697a6520646174612e20546865206b6579206e6565647320746f20626520686173686564206265666f7265206265696e6720757365642062792074686520484d414320616c676f726974686d2e", "3a854166ac5d9f023f54d517d0b39dbd946770db9c2b95c9f6f565d1"},  // SHA224 case 7
    {2, "0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "4869205468657265", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},  // SHA256 case 1
    {2, "4a656665", "7768617420646f2079612077616e7420666f72206e6f7468696e673f", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},  // SHA256 case 2
    {2, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd", "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},  // SHA256 case 3
    {2, "0102030405060708090a0b0c0d0e0f10111213141516171819", "cdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcd", "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},  // SHA256 case 4
    {2, "0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c", "546573742057697468205472756e636174696f6e", "a3b6167473100ee06e0c796c2955552b"},  // SHA256 case 5
    {2, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "54657374205573696e67204c6172676572205468616e20426c6f636b2d53697a65204b6579202d2048617368204b6579204669727374", "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},  // SHA256 case 6
    {2, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "5468697320697320612074657374207573696e672061206c6172676572207468616e20626c6f636b2d73697a65206b657920616e642061206c6172676572207468616e20626c6f636b2d73697a6520646174612e20546865206b6579206e6565647320746f20626520686173686564206265666f7265206265696e6720757365642062792074686520484d414320616c676f726974686d2e", "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},  // SHA256 case 7
    {7, "0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "4869205468657265", "afd03944d84895626b0825f4ab46907f15f9dadbe4101ec682aa034c7cebc59cfaea9ea9076ede7f4af152e8b2fa9cb6"},  // SHA384 case 1
    {7, "4a656665", "7768617420646f2079612077616e7420666f72206e6f7468696e673f", "af45d2e376484031617f78d2b58a6b1b9c7ef464f5a01b47e42ec3736322445e8e2240ca5e69e2c78b3239ecfab21649"},  // SHA384 case 2
    {7, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd", "88062608d3e6ad8a0aa2ace014c8a86f0aa635d947ac9febe83ef4e55966144b2a5ab39dc13814b94e3ab6e101a34f27"},  // SHA384 case 3
    {7, "0102030405060708090a0b0c0d0e0f10111213141516171819", "cdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcd", "3e8a69b7783c25851933ab6290af6ca77a9981480850009cc5577c6e1f573b4e6801dd23c4a7d679ccf8a386c674cffb"},  // SHA384 case 4
    {7, "0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c", "546573742057697468205472756e636174696f6e", "3abf34c3503b2a23a46efc619baef897"},  // SHA384 case 5
    {7, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "54657374205573696e67204c6172676572205468616e20426c6f636b2d53697a65204b6579202d2048617368204b6579204669727374", "4ece084485813e9088d2c63a041bc5b44f9ef1012a2b588f3cd11f05033ac4c60c2ef6ab4030fe8296248df163f44952"},  // SHA384 case 6
    {7, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "5468697320697320612074657374207573696e672061206c6172676572207468616e20626c6f636b2d73697a65206b657920616e642061206c6172676572207468616e20626c6f636b2d73697a6520646174612e20546865206b6579206e6565647320746f20626520686173686564206265666f7265206265696e6720757365642062792074686520484d414320616c676f726974686d2e", "6617178e941f020d351e2f254e8fd32c602420feb0b8fb9adccebb82461e99c5a678cc31e799176d3860e6110c46523e"},  // SHA384 case 7
    {4, "0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "4869205468657265", "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cdedaa833b7d6b8a702038b274eaea3f4e4be9d914eeb61f1702e696c203a126854"},  // SHA512 case 1
    {4, "4a656665", "7768617420646f2079612077616e7420666f72206e6f7468696e673f", "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea2505549758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d4a6b4b636e070a38bce737"},  // SHA512 case 2
    {4, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd", "fa73b0089d56a284efb0f0756c890be9b1b5dbdd8ee81a3655f83e33b2279d39bf3e848279a722c806b485a47e67c807b946a337bee8942674278859e13292fb"},  // SHA512 case 3
    {4, "0102030405060708090a0b0c0d0e0f10111213141516171819", "cdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcd", "b0ba465637458c6990e5a8c5f61d4af7e576d97ff94b872de76f8050361ee3dba91ca5c11aa25eb4d679275cc5788063a5f19741120c4f2de2adebeb10a298dd"},  // SHA512 case 4
    {4, "0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c", "546573742057697468205472756e636174696f6e", "415fad6271580a531d4179bc891d87a6"},  // SHA512 case 5
    {4, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "54657374205573696e67204c6172676572205468616e20426c6f636b2d53697a65204b6579202d2048617368204b6579204669727374", "80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f3526b56d037e05f2598bd0fd2215d6a1e5295e64f73f63f0aec8b915a985d786598"},  // SHA512 case 6
    {4, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "5468697320697320612074657374207573696e672061206c6172676572207468616e20626c6f636b2d73697a65206b657920616e642061206c6172676572207468616e20626c6f636b2d73697a6520646174612e20546865206b6579206e6565647320746f20626520686173686564206265666f7265206265696e6720757365642062792074686520484d414320616c676f726974686d2e", "e37b6a775dc87dbaa4dfa9f96e5e3ffddebd71f8867289865df5a32d20cdc944b6022cac3c4982b10d5eeb55c3e4de15134676fb6de0446065c97440fa8c6a58"},  // SHA512 case 7
    {8, "0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "4869205468657265", "24cb4bd67d20fc1a5d2ed7732dcc39377f0a5668"},  // ripemd160
    {8, "4a656665", "7768617420646f2079612077616e7420666f72206e6f7468696e673f", "dda6c0213a485a9e24f4742064a7f033b43c4069"},  // ripemd160
    {8, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "54657374205573696e67204c6172676572205468616e20426c6f636b2d53697a65204b6579202d2048617368204b6579204669727374", "71bb52d26408e5a221393d5811b03cc7f94bcd3a"},  // ripemd160
    {12, "0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "4869205468657265", "3b16546bbc7be2706a031dcafd56373d9884367641d8c59af3c860f7"},  // sha3_224
    {12, "4a656665", "7768617420646f2079612077616e7420666f72206e6f7468696e673f", "7fdb8dd88bd2f60d1b798634ad386811c2cfc85bfaf5d52bbace5e66"},  // sha3_224
    {12, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "54657374205573696e67204c6172676572205468616e20426c6f636b2d53697a65204b6579202d2048617368204b6579204669727374", "b4a1f04c00287a9b7f6075b313d279b833bc8f75124352d05fb9995f"},  // sha3_224
    {13, "0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "4869205468657265", "ba85192310dffa96e2a3a40e69774351140bb7185e1202cdcc917589f95e16bb"},  // sha3_256
    {13, "4a656665", "7768617420646f2079612077616e7420666f72206e6f7468696e673f", "c7d4072e788877ae3596bbb0da73b887c9171f93095b294ae857fbe2645e1ba5"},  // sha3_256
    {13, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "54657374205573696e67204c6172676572205468616e20426c6f636b2d53697a65204b6579202d2048617368204b6579204669727374", "ed73a374b96c005235f948032f09674a58c0ce555cfc1f223b02356560312c3b"},  // sha3_256
    {14, "0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "4869205468657265", "68d2dcf7fd4ddd0a2240c8a437305f61fb7334cfb5d0226e1bc27dc10a2e723a20d370b47743130e26ac7e3d532886bd"},  // sha3_384
    {14, "4a656665", "7768617420646f2079612077616e7420666f72206e6f7468696e673f", "f1101f8cbf9766fd6764d2ed61903f21ca9b18f57cf3e1a23ca13508a93243ce48c045dc007f26a21b3f5e0e9df4c20a"},  // sha3_384
    {14, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "54657374205573696e67204c6172676572205468616e20426c6f636b2d53697a65204b6579202d2048617368204b6579204669727374", "0fc19513bf6bd878037016706a0e57bc528139836b9a42c3d419e498e0e1fb9616fd669138d33a1105e07c72b6953bcc"},  // sha3_384
    {15, "0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "4869205468657265", "eb3fbd4b2eaab8f5c504bd3a41465aacec15770a7cabac531e482f860b5ec7ba47ccb2c6f2afce8f88d22b6dc61380f23a668fd3888bb80537c0a0b86407689e"},  // sha3_512
    {15, "4a656665", "7768617420646f2079612077616e7420666f72206e6f7468696e673f", "5a4bfeab6166427c7a3647b747292b8384537cdb89afb3bf5665e4c5e709350b287baec921fd7ca0ee7a0c31d022a95e1fc92ba9d77df883960275beb4e62024"},  // sha3_512
    {15, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "54657374205573696e67204c6172676572205468616e20426c6f636b2d53697a65204b6579202d2048617368204b6579204669727374", "00f751a9e50695b090ed6911a4b65524951cdc15a73a5d58bb55215ea2cd839ac79d2b44a39bafab27e83fde9e11f6340b11d991b1b91bf2eee7fc872426c3a4"},  // sha3_512
};

TEST(HmacTest, PublishedVectors) {
  for (const MacVector& v : kPublished) {
    // The whole MAC is computed first and cut afterwards. For SHA-256 case 5 the table holds 32
    // hex digits, so only the first 16 of the 32 bytes are compared.
    const std::string mac = Mac(v.id, FromHex(v.key), FromHex(v.message));
    const std::string expected = v.mac;
    EXPECT_EQ(mac.substr(0, expected.size()), expected) << "id " << v.id << " key " << v.key;
    // The prefix comparison alone would not notice extra bytes after a truncated value. This
    // checks the full length, two hex digits per byte: 64 characters for SHA-256.
    EXPECT_EQ(mac.size(), 2u * static_cast<size_t>(HashAlgorithm::DigestLength(v.id)));
  }
}

// Rows come in pairs for each id: a key of exactly one block, then the same byte pattern one byte
// longer. The pair straddles the point where HMAC starts to hash the key.
struct BlockKeyVector {
  int id;
  int keyLength;
  const char* mac;
};

// Keys of exactly the block length (used as they are) and one byte longer
// (hashed first); byte i of a key is 3i + 1, the message a fixed text.
// Values computed with OpenSSL.
const BlockKeyVector kBlockKeys[] = {
    {0, 64, "bd902caa61df832c054a9e6a183ea646c7f73cf4"},  // sha1, key of 64 bytes
    {0, 65, "f1352784e260baf0b3c57f30d41c361979f05bd4"},  // sha1, key of 65 bytes
    {1, 64, "720ca89bf09c15b9b4ca870edfcd52ca"},  // md5, key of 64 bytes
    {1, 65, "c487b2eb194c4f03f3b1673fa6f28a51"},  // md5, key of 65 bytes
    {2, 64, "9ac5b8c477a9347f574362c7a445a182575634129c8922703e53e88bccfc9a99"},  // sha256, key of 64 bytes
    {2, 65, "c5503ca2843cda29cb622c4d962604e67fbf8aa3471a8078996b696f5f0407f2"},  // sha256, key of 65 bytes
    {3, 64, "c8d500a54aafe2c4f2c0d495aa757354272f920bfbf3bcacdbf2f35a"},  // sha224, key of 64 bytes
    {3, 65, "dabe820790e8d162441ef37da33d47386c5e0a6e112ebb81dc5e4485"},  // sha224, key of 65 bytes
    {4, 128, "1483168ab3dd959f36e29d8e0868ae1b00918237dd49cb60bf9f449c4d3a2cd3a060dabde0f8718cc154894d1f47a15a53f9d8aae9c4cf74008a3367f1793409"},  // sha512, key of 128 bytes
    {4, 129, "19190fb15c0364da673fcb0fd1dde3bbaafe07154d7a92682d91b2436153cb0ca1199b31358e32360da68abca2ad2b424c9912083f06563669c7c59d50f9d7ee"},  // sha512, key of 129 bytes
    {5, 128, "155658ef2c0142f99ade3654ce99d9541cb5e5dd60d998cf7978a756"},  // sha512_224, key of 128 bytes
    {5, 129, "5fdfb436bcd91bf9b0a0979f4b16273589b6fef2050e01b5344a4ed6"},  // sha512_224, key of 129 bytes
    {6, 128, "ea3e58b62c03ddd8c6abf331a2d0546bcc128940719f89b3922f224692e7f5cb"},  // sha512_256, key of 128 bytes
    {6, 129, "2162d20aea8db2aab4830bf4ea7e5eac9ac738d16f5251091463419d7b4ff280"},  // sha512_256, key of 129 bytes
    {7, 128, "e5c6fe9e46e22920953b54765056b319b7a6f7a6110bf5535b79d00e9b9b75c6115b64a2eae3f2dbbee6a498ce9b3ceb"},  // sha384, key of 128 bytes
    {7, 129, "c8b680b8d3f6722a6ade5f41769859048a83aca74c3014094292cf7beb61d2d2c41dbdfd13d44c6c3e86b7ebc975d105"},  // sha384, key of 129 bytes
    {8, 64, "957039ef1e87deecbcc33de0e460dc73e536d733"},  // ripemd160, key of 64 bytes
    {8, 65, "e2e02606d13f274aade001feddd124f32fcc88fe"},  // ripemd160, key of 65 bytes
    {12, 144, "ca80ed864fd34f0c6c336c0df172ebdd62175bfd76f7c10ed882cd62"},  // sha3_224, key of 144 bytes
    {12, 145, "b9b1dd36d43ac60166fc6fd613821039d27a6611816a1649165c2428"},  // sha3_224, key of 145 bytes
    {13, 136, "434009ffb78a239163d997af93184fec8c8b82477ad529111d0de86c72e0423a"},  // sha3_256, key of 136 bytes
    {13, 137, "9338c671b63f89c1183bebf9f44759c246fe6a9b6d291e9d2eef02eba7a9936c"},  // sha3_256, key of 137 bytes
    {14, 104, "9e5f9a72816985dca7389c3511ff72ad02961126003ee25b856fe16e3007dcdc9bf4f53ce88d3e5830ad89418f1dc720"},  // sha3_384, key of 104 bytes
    {14, 105, "9b879c6932521ad33c3a150effc80b5f56d2b090de2c80d061068a3e26a46fba6f6688d7c9b5305ebfa212dc0e56cd7f"},  // sha3_384, key of 105 bytes
    {15, 72, "53a2e3795cb0e38aead5c356c368c6d727a2f4025fce8dc14d01aab518d0f76395feeb6d4eecc25571365566b05439519de4f0157434a37c6cb40d571bfa0716"},  // sha3_512, key of 72 bytes
    {15, 73, "cf20481570494fbabdae470205e571d817fe40ac832dc7982fd62f7f26f52dfa724158153598f470e4c40c774aaaa8ce620a4056afc615fd1e1b9e29335b6c44"},  // sha3_512, key of 73 bytes
};

TEST(HmacTest, KeysOfOneBlockAndOneByteMore) {
  const Bytes message = FromText("Sample message for keylen=blocklen");
  for (const BlockKeyVector& v : kBlockKeys) {
    Bytes key(static_cast<size_t>(v.keyLength));
    // The cast wraps modulo 256: byte 84 is 253 and byte 85 is 256, stored as 0. Since 3 is odd,
    // no value repeats within 256 bytes, so every byte of these keys is different and a misplaced
    // one changes the MAC.
    for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(3 * i + 1);
    EXPECT_EQ(Mac(v.id, key, message), v.mac) << "id " << v.id << " key of " << v.keyLength;
    // Checks the table against BlockSize: for id 2 the block is 64, so a length of 64 gives 64 + 0
    // and a length of 65 gives 64 + 1. Any other length in a row would fail here, because it would
    // no longer test the boundary.
    EXPECT_EQ(HmacAlgorithm::BlockSize(v.id) + (v.keyLength > HmacAlgorithm::BlockSize(v.id) ? 1 : 0),
              v.keyLength);

    // A longer key is replaced by its digest; a block-long key is not.
    HashAlgorithm digest;
    // The key is hashed with the same id that the MAC uses, since HMAC shortens a long key with
    // its own underlying hash.
    digest.SetAlgorithm(v.id);
    ByteString keyDigest;
    digest.Compute(key.data(), static_cast<int>(key.size()), keyDigest);
    // Copied into Bytes because Mac takes its key in that form. The digest is shorter than the
    // block for every id in the table, for example 32 bytes against 64 for SHA-256, so Mac uses it
    // as it is and does not hash it again.
    const Bytes hashedKey(keyDigest.Bytes(), keyDigest.Bytes() + keyDigest.Length());
    if (v.keyLength > HmacAlgorithm::BlockSize(v.id)) {
      // With a 65-byte key under SHA-256, passing the key and passing its 32-byte digest must give
      // the same MAC, which shows that the longer key really was replaced.
      EXPECT_EQ(Mac(v.id, hashedKey, message), v.mac) << "id " << v.id;
    } else {
      // A block-long key must not be hashed, so its digest used as the key gives a different MAC.
      // An implementation that compared with "at least" instead of "longer than" the block would
      // make the two equal and fail here.
      EXPECT_NE(Mac(v.id, hashedKey, message), v.mac) << "id " << v.id;
    }
  }
}

// The MAC of the empty message, reached four ways (Wycheproof HMAC-SHA-256 case 1).
TEST(HmacTest, EmptyMessage) {
  // 64 hex digits decode to 32 bytes, which is the length given to each Init below.
  const Bytes key = FromHex("1e225cafb90339bba1b24076d4206c3e79c355805d851682bc818baa4f5a7779");
  const std::string expected = "b175b57d89ea6cb606fb3363f2538abd73a4c00b4a1386905bac809004cf1933";
  HmacAlgorithm h;
  ASSERT_EQ(0, h.Init(2, key.data(), 32));
  // First way: an update of zero bytes through a valid pointer, then an explicit Final. The update
  // must succeed and add nothing to the message.
  EXPECT_EQ(0, h.Update(key.data(), 0));
  EXPECT_EQ(0, h.Final());
  EXPECT_EQ(ToHex(h.Result()), expected);

  // Init is called again on the same object, so the MAC finished above must not influence this
  // one.
  ASSERT_EQ(0, h.Init(2, key.data(), 32));
  // Second way: the third argument of 1 finishes the MAC within the update, so the result is read
  // without calling Final. A null pointer is accepted here together with length 0.
  EXPECT_EQ(0, h.Update(nullptr, 0, 1));
  EXPECT_EQ(ToHex(h.Result()), expected);

  // Final straight after Init still starts from the key.
  ASSERT_EQ(0, h.Init(2, key.data(), 32));
  EXPECT_EQ(0, h.Final());
  EXPECT_EQ(ToHex(h.Result()), expected);

  ByteString out;
  // Fourth way: Compute handles the whole message in one call and writes to out. There is no Init
  // before it, so it must start again from the key of the previous Init even though a MAC has been
  // finished since.
  EXPECT_EQ(0, h.Compute(nullptr, 0, out));
  EXPECT_EQ(ToHex(out), expected);
}

// Follows one object through several MACs and compares each with Mac, which uses a new object.
// What is under test is the state left behind by a finished MAC, an unfinished one and a change of
// key.
TEST(HmacTest, ConsecutiveMacsAfterOneInit) {
  const Bytes a = FromText("first message, a little longer than nothing");
  // 300 bytes is more than two blocks for every hash used here, whose blocks are 64 or 128 bytes.
  const Bytes b(300, 0x5a);
  // A 16-byte key is shorter than every block size used here, and a 200-byte key is longer than
  // the largest, 128, so both the direct and the hashed key paths run for each id.
  for (int keyLength : {16, 200}) {
    Bytes key(static_cast<size_t>(keyLength), 0x42);
    for (int id : {0, 1, 2, 3, 4, 7, 8}) {
      HmacAlgorithm h;
      ASSERT_EQ(0, h.Init(id, key.data(), keyLength));
      h.Update(a.data(), static_cast<int>(a.size()));
      h.Final();
      EXPECT_EQ(ToHex(h.Result()), Mac(id, key, a)) << id;
      // There is no Init between the two messages: the first update after Final must begin a new
      // MAC under the same key. The 300 bytes go in as 100 and 200, and the final 1 finishes the
      // MAC.
      h.Update(b.data(), 100);
      h.Update(b.data() + 100, 200, 1);
      EXPECT_EQ(ToHex(h.Result()), Mac(id, key, b)) << id;
      ByteString out;
      // Compute, too, must start a new message under the kept key. Message a is used again after
      // b, so anything left over from b would show up as a difference from the first result.
      ASSERT_EQ(0, h.Compute(a.data(), static_cast<int>(a.size()), out));
      EXPECT_EQ(ToHex(out), Mac(id, key, a)) << id;
      // The keyed states belong to one key: a new Init with another key (and
      // another hash) starts from that key, and the last MAC stays readable
      // until the next one is finished.
      const Bytes other(static_cast<size_t>(keyLength), 0x17);
      // Guarantees a change of hash: id 2 goes to 4 and every other id goes to 2. For ids 2, 4 and
      // 7 the block size changes as well, between 64 and 128 bytes, so keyed state of the old size
      // cannot be reused unnoticed.
      const int otherId = id == 2 ? 4 : 2;
      ASSERT_EQ(0, h.Init(otherId, other.data(), keyLength));
      h.Update(a.data(), 10);
      // The message is split at byte 10, so the new key has to take effect at the first update and
      // still hold at the second, which finishes the MAC.
      h.Update(a.data() + 10, static_cast<int>(a.size()) - 10, 1);
      EXPECT_EQ(ToHex(h.Result()), Mac(otherId, other, a)) << id;
      // These five bytes open a MAC that is never finished. The result must still be the one for
      // message a, so a caller can start the next message before reading the previous MAC.
      h.Update(b.data(), 5);
      EXPECT_EQ(ToHex(h.Result()), Mac(otherId, other, a)) << id;
    }
  }
}

// Uses RFC 4231 case 2, whose MAC also appears in kPublished for id 2, so the expected value does
// not depend on Reset itself.
TEST(HmacTest, ResetDiscardsTheMessageAndKeepsTheKey) {
  const Bytes key = FromText("Jefe");
  const Bytes message = FromText("what do ya want for nothing?");
  HmacAlgorithm h;
  ASSERT_EQ(0, h.Init(2, key.data(), 4));
  // The temporary vector lives until the end of the full statement, so its data pointer stays
  // valid during the call.
  h.Update(FromText("garbage").data(), 7);
  // Reset drops the seven bytes already fed but keeps the key: the update that follows has no new
  // Init and must still give the MAC of the message alone.
  EXPECT_EQ(0, h.Reset());
  h.Update(message.data(), static_cast<int>(message.size()), 1);
  EXPECT_EQ(ToHex(h.Result()), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(HmacTest, UnknownHashAndMemoryFailures) {
  const Bytes key(20, 1);
  HmacAlgorithm h;
  // Init accepts an unknown id and returns 0; the error first appears in Update and is reported
  // again by Final. A caller that checks only Init would miss it.
  EXPECT_EQ(0, h.Init(18, key.data(), 20));
  EXPECT_EQ(kUnsupportedAlgorithm, h.Update(key.data(), 20));
  EXPECT_EQ(kUnsupportedAlgorithm, h.Final());
  const Bytes longKey(200, 1);  // longer than the unknown id's block: hashing it fails
  // Init returns 0 for the long key as well, so the failed key hash is not reported here either
  // but by the next call.
  EXPECT_EQ(0, h.Init(18, longKey.data(), 200));
  // The finishing form of Update reports the same error as the plain form.
  EXPECT_EQ(kUnsupportedAlgorithm, h.Update(key.data(), 20, 1));

  // A key that needs heap storage cannot be copied.
  HmacAlgorithm fresh;
  // The long key was built before this point, so the only work done while the seam is armed is the
  // Init under test.
  memory_test_seam::FailAfter(0);
  // This has to be an EXPECT. A failing ASSERT would leave the function before the Reset below and
  // keep the allocation failure armed for later tests.
  EXPECT_EQ(kOutOfMemory, fresh.Init(2, longKey.data(), 200));
  // The seam is not tied to any object, so it must be cleared before the code below allocates
  // again.
  memory_test_seam::Reset();

  // A negative length or a null key is the empty key.
  HmacAlgorithm empty;
  // The pointer is valid but the length is negative, and Init must succeed rather than return an
  // error. In this part the 20 bytes of key serve as the message.
  EXPECT_EQ(0, empty.Init(2, key.data(), -5));
  ByteString a;
  empty.Compute(key.data(), 20, a);
  // The opposite case: a positive length with a null pointer. The same object is initialised
  // again, so this also shows that the key is replaced.
  EXPECT_EQ(0, empty.Init(2, nullptr, 20));
  ByteString b;
  empty.Compute(key.data(), 20, b);
  EXPECT_EQ(ToHex(a), ToHex(b));
  // Comparing a with b only shows that both cases agree with each other; this line ties them to
  // the MAC under a key that really is empty.
  EXPECT_EQ(ToHex(a), Mac(2, Bytes(), key));
}

// One Wycheproof MAC case, read from the JSON test files.
struct WycheproofCase {
  // Used only to name the case in failure messages.
  int tcId = 0;
  // Length of the tag in bits. The file states it once per group, so it is copied into each case
  // of that group.
  int tagBits = 0;
  // The first three are hex text as it stands in the file; result is the verdict that the test
  // compares with.
  std::string key, msg, tag, result;
};

// Reads the string value after `"name": ` at or after `from`; npos when absent.
size_t FindField(const std::string& json, const std::string& name, size_t from, std::string* value) {
  // This is a text search, not a JSON parser, so it depends on exactly one space after the colon.
  // Both quotes are part of the pattern, which keeps "tag" from matching "tagSize".
  const std::string pattern = "\"" + name + "\": ";
  const size_t at = json.find(pattern, from);
  if (at == std::string::npos) return at;
  size_t begin = at + pattern.size();
  size_t end;
  // A quoted value runs to the next quote, so it must not contain an escaped one. An empty string
  // such as "msg": "" gives begin equal to end, and so an empty value.
  if (json[begin] == '"') {
    ++begin;
    end = json.find('"', begin);
  } else {
    // A number ends at the first comma, line break or closing brace: "tcId": 12, yields the text
    // 12, which the callers convert with std::stoi.
    end = json.find_first_of(",\n}", begin);
  }
  *value = json.substr(begin, end - begin);
  // The returned index is that of the delimiter just after the value, so passing it as the next
  // from continues the search behind this field.
  return end;
}

// Walks the file once from front to back, with pos as the only cursor. An unreadable file gives
// empty text, so no cases and a declared count of -1; the caller's comparison of the two then
// fails instead of passing with nothing tested.
std::vector<WycheproofCase> ReadWycheproofMacs(const std::string& file, int* declared) {
  const std::string json = hash_test::ReadFile(hash_test::DataPath("wycheproof/" + file));
  std::string value;
  *declared = FindField(json, "numberOfTests", 0, &value) != std::string::npos ? std::stoi(value) : -1;
  std::vector<WycheproofCase> cases;
  // Kept outside the loop because one tagSize applies to all the cases that follow it, until the
  // next group states its own.
  int tagBits = 0;
  size_t pos = 0;
  while (true) {
    // Both searches start at the same position, and whichever match comes first decides whether
    // this pass reads a group header or a case.
    const size_t nextGroup = json.find("\"tagSize\": ", pos);
    const size_t nextCase = json.find("\"tcId\": ", pos);
    // Only the lack of a further case ends the loop normally; a group header with no case after it
    // is ignored.
    if (nextCase == std::string::npos) break;
    // A header before the next case is read first and the loop starts over, with pos now behind
    // it. Without this step, the first case of a group would get the tag size of the group before.
    if (nextGroup != std::string::npos && nextGroup < nextCase) {
      pos = FindField(json, "tagSize", nextGroup, &value);
      tagBits = std::stoi(value);
      continue;
    }
    WycheproofCase c;
    c.tagBits = tagBits;
    // The fields are read in the order tcId, key, msg, tag, result, each search starting where the
    // last one ended. They must stand in that order in the file: a field missing from one case
    // would be taken from a later case, and the total would fall short of the declared count.
    pos = FindField(json, "tcId", nextCase, &value);
    c.tcId = std::stoi(value);
    pos = FindField(json, "key", pos, &c.key);
    pos = FindField(json, "msg", pos, &c.msg);
    pos = FindField(json, "tag", pos, &c.tag);
    pos = FindField(json, "result", pos, &c.result);
    // Once a search fails, pos is npos and every search after it fails too, so one check after the
    // last field covers them all. The incomplete case is dropped, which the count comparison then
    // reveals.
    if (pos == std::string::npos) break;
    cases.push_back(c);
  }
  return cases;
}

// Checks both directions: a valid tag must equal the computed MAC, and an invalid one must differ
// from it.
TEST(HmacTest, WycheproofVectors) {
  struct File {
    const char* name;
    // The id passed to Mac. The ids do not follow the digest sizes (SHA-384 is 7, SHA-512/224 is
    // 5), so each file has to name its own.
    int id;
  };
  const File files[] = {
      {"hmac_sha1_test.json", 0},       {"hmac_sha224_test.json", 3},     {"hmac_sha256_test.json", 2},
      {"hmac_sha384_test.json", 7},     {"hmac_sha512_test.json", 4},     {"hmac_sha512_224_test.json", 5},
      {"hmac_sha512_256_test.json", 6},
  };
  for (const File& f : files) {
    int declared = 0;
    const auto cases = ReadWycheproofMacs(f.name, &declared);
    // Every case of the file was read.
    ASSERT_EQ(static_cast<int>(cases.size()), declared) << f.name;
    for (const WycheproofCase& c : cases) {
      // Any other verdict stops the test. Without this line it would count as "not valid" in the
      // comparison below, and a case whose tag does not match would pass unnoticed.
      ASSERT_TRUE(c.result == "valid" || c.result == "invalid") << f.name << " tcId " << c.tcId;
      const std::string full = Mac(f.id, FromHex(c.key), FromHex(c.msg));
      // One hex digit holds 4 bits, so a 128-bit tag is the first 32 digits, or 16 bytes, of the
      // MAC.
      const std::string truncated = full.substr(0, static_cast<size_t>(c.tagBits / 4));
      // Compares two truth values: a valid case needs a match and an invalid one a mismatch, so an
      // invalid tag that does match is reported as a failure. The tags are compared as text, so
      // those in the file must be in lower case as ToHex writes them.
      EXPECT_EQ(truncated == c.tag, c.result == "valid") << f.name << " tcId " << c.tcId;
    }
  }
}

}  // namespace
}  // namespace velquor
