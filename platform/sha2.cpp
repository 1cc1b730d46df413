/*
 * Hashes a byte string in one call, with one set of templates serving both digest sizes. Sha256
 * and Sha512 set up an eight-word starting state and pass it to Digest, which runs Compress over
 * each whole block, then over one or two padded blocks, and writes the state out as bytes.
 * Params256 and Params512 supply the word type, round count, constants and shift amounts. The
 * state lives on the caller's stack, so calls share nothing that changes.
 */
#include "platform/sha2.h"

#include <cstring>

namespace Terrace {
namespace {

constexpr uint32_t kRound256[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr uint64_t kRound512[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc, 0x3956c25bf348b538,
    0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118, 0xd807aa98a3030242, 0x12835b0145706fbe,
    0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2, 0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235,
    0xc19bf174cf692694, 0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5, 0x983e5152ee66dfab,
    0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4, 0xc6e00bf33da88fc2, 0xd5a79147930aa725,
    0x06ca6351e003826f, 0x142929670a0e6e70, 0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed,
    0x53380d139d95b3df, 0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30, 0xd192e819d6ef5218,
    0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8, 0x19a4c116b8d2d0c8, 0x1e376c085141ab53,
    0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8, 0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373,
    0x682e6ff3d6b2b8a3, 0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b, 0xca273eceea26619c,
    0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178, 0x06f067aa72176fba, 0x0a637dc5a2c898a6,
    0x113f9804bef90dae, 0x1b710b35131c471b, 0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc,
    0x431d67c49c100d4c, 0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817};

// n must lie between 1 and the word's width less one, because a shift by the full width is
// undefined; for 32 bits, Rotr(1, 2) gives 0x40000000.
template <class Word>
constexpr Word Rotr(Word x, int n) {
  return static_cast<Word>((x >> n) | (x << (sizeof(Word) * 8 - n)));
}

// Builds the word byte by byte, first byte highest, so neither the machine's byte order nor the
// pointer's alignment matters: 61 62 63 80 becomes 0x61626380.
template <class Word>
Word LoadBig(const uint8_t* p) {
  Word w = 0;
  for (size_t i = 0; i < sizeof(Word); ++i) w = static_cast<Word>((w << 8) | p[i]);
  return w;
}

template <class Word>
void StoreBig(Word w, uint8_t* p) {
  for (size_t i = 0; i < sizeof(Word); ++i) p[i] = static_cast<uint8_t>(w >> (8 * (sizeof(Word) - 1 - i)));
}

// The two functions differ only in word size, rounds and shift amounts.
struct Params256 {
  using Word = uint32_t;
  static constexpr int kRounds = 64;
  static constexpr const Word* kK = kRound256;
  static Word S0(Word a) { return Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22); }
  static Word S1(Word e) { return Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25); }
  // Unlike S0 and S1, which mix the working variables, s0 and s1 feed the message schedule, and
  // their last term is a plain shift that drops bits.
  static Word s0(Word w) { return Rotr(w, 7) ^ Rotr(w, 18) ^ (w >> 3); }
  static Word s1(Word w) { return Rotr(w, 17) ^ Rotr(w, 19) ^ (w >> 10); }
};
struct Params512 {
  using Word = uint64_t;
  static constexpr int kRounds = 80;
  static constexpr const Word* kK = kRound512;
  static Word S0(Word a) { return Rotr(a, 28) ^ Rotr(a, 34) ^ Rotr(a, 39); }
  static Word S1(Word e) { return Rotr(e, 14) ^ Rotr(e, 18) ^ Rotr(e, 41); }
  static Word s0(Word w) { return Rotr(w, 1) ^ Rotr(w, 8) ^ (w >> 7); }
  static Word s1(Word w) { return Rotr(w, 19) ^ Rotr(w, 61) ^ (w >> 6); }
};

template <class P>
void Compress(typename P::Word (&state)[8], const uint8_t* block) {
  using Word = typename P::Word;
  // Sized for the 80 rounds of SHA-512; SHA-256 fills and reads only the first 64.
  Word w[80];
  for (int i = 0; i < 16; ++i) w[i] = LoadBig<Word>(block + i * sizeof(Word));
  // Each later word depends on four earlier ones, so w must fill in rising order; w[16] comes from
  // w[14], w[9], w[1] and w[0]. Sums wrap at the word size, as the algorithm requires.
  for (int i = 16; i < P::kRounds; ++i) w[i] = P::s1(w[i - 2]) + w[i - 7] + P::s0(w[i - 15]) + w[i - 16];
  Word a = state[0], b = state[1], c = state[2], d = state[3], e = state[4], f = state[5], g = state[6],
       h = state[7];
  for (int i = 0; i < P::kRounds; ++i) {
    // Each bit of e selects the bit of f where it is 1 and of g where it is 0.
    const Word t1 = h + P::S1(e) + ((e & f) ^ (~e & g)) + P::kK[i] + w[i];
    const Word t2 = P::S0(a) + ((a & b) ^ (a & c) ^ (b & c));
    // Runs left to right: every variable passes on its old value before it is overwritten, and e
    // takes d + t1 before d changes.
    h = g, g = f, f = e, e = d + t1, d = c, c = b, b = a, a = t1 + t2;
  }
  // Adding to the old state, instead of replacing it, chains this block to the ones before.
  state[0] += a, state[1] += b, state[2] += c, state[3] += d;
  state[4] += e, state[5] += f, state[6] += g, state[7] += h;
}

// Merkle–Damgård over whole blocks, then the padding: 0x80, zeros, the bit length.
template <class P, size_t kOut>
std::array<uint8_t, kOut> Digest(typename P::Word (&state)[8], std::string_view bytes) {
  using Word = typename P::Word;
  constexpr size_t kBlock = 16 * sizeof(Word);
  constexpr size_t kLengthBytes = 2 * sizeof(Word);
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t size = bytes.size();
  // Taken before the loop below counts size down.
  const uint64_t bits = static_cast<uint64_t>(size) * 8;
  for (; size >= kBlock; data += kBlock, size -= kBlock) Compress<P>(state, data);
  uint8_t tail[2 * kBlock] = {};
  std::memcpy(tail, data, size);
  tail[size] = 0x80;
  // The 0x80 byte and the length field must fit behind the data: for SHA-256, 55 left-over bytes
  // make 55 + 1 + 8 = 64, one block, while 56 need two.
  const size_t tailSize = size + 1 + kLengthBytes <= kBlock ? kBlock : 2 * kBlock;
  // Fills only the last 8 bytes; in SHA-512's 16-byte field the upper half stays zero from the
  // array's initialiser. Three bytes of input store 24.
  StoreBig<uint64_t>(bits, tail + tailSize - 8);  // lengths past 2^64 bits never happen here
  for (size_t offset = 0; offset < tailSize; offset += kBlock) Compress<P>(state, tail + offset);
  std::array<uint8_t, kOut> out{};
  for (size_t i = 0; i < kOut / sizeof(Word); ++i) StoreBig<Word>(state[i], out.data() + i * sizeof(Word));
  return out;
}

}  // namespace

std::array<uint8_t, 32> Sha256(std::string_view bytes) {
  uint32_t state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  return Digest<Params256, 32>(state, bytes);
}

std::array<uint8_t, 64> Sha512(std::string_view bytes) {
  uint64_t state[8] = {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
                       0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};
  return Digest<Params512, 64>(state, bytes);
}

}  // namespace Terrace
