// An exact model of the number format, for checking it: unbounded natural
// numbers hold every intermediate value exactly, and each rounding to the
// working precision (64-bit significand, to nearest, ties to even) is made by
// comparing the exact remainder with one half. It shares no code with the
// format itself.
#ifndef CLASSNO_TESTS_RUNTIME_FORMAT_REAL_MODEL_H_
#define CLASSNO_TESTS_RUNTIME_FORMAT_REAL_MODEL_H_

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

namespace classno::format_real_model {

// A natural number in base 2^32, lowest limb first, in a fixed buffer
// large enough for 2^1600 (the largest value the model forms is 2^1552).
class Natural {
 public:
  static constexpr int kMaxLimbs = 50;

  Natural() = default;
  explicit Natural(std::uint64_t value) {
    while (value != 0) {
      Push(static_cast<std::uint32_t>(value));
      value >>= 32;
    }
  }

  static Natural PowerOfTen(int k) {
    Natural result(1);
    for (int i = 0; i < k; ++i) result = result * Natural(10);
    return result;
  }
  static Natural PowerOfTwo(int k) { return Natural(1).ShiftLeft(k); }

  bool IsZero() const { return size_ == 0; }

  int BitLength() const {
    if (size_ == 0) return 0;
    int bits = (size_ - 1) * 32;
    for (std::uint32_t top = limbs_[size_ - 1]; top != 0; top >>= 1) ++bits;
    return bits;
  }

  bool IsOdd() const { return size_ != 0 && (limbs_[0] & 1) != 0; }

  // The value, which must be below 2^64.
  std::uint64_t ToUint64() const {
    if (size_ > 2) throw std::logic_error("Natural too large");
    std::uint64_t value = 0;
    for (int i = size_; i-- > 0;) value = (value << 32) | limbs_[i];
    return value;
  }

  Natural operator+(const Natural& other) const {
    Natural sum;
    std::uint64_t carry = 0;
    const int size = std::max(size_, other.size_);
    for (int i = 0; i < size; ++i) {
      carry += std::uint64_t{Limb(i)} + other.Limb(i);
      sum.Push(static_cast<std::uint32_t>(carry));
      carry >>= 32;
    }
    if (carry != 0) sum.Push(static_cast<std::uint32_t>(carry));
    return sum;
  }

  // Requires: other <= *this.
  Natural operator-(const Natural& other) const {
    if (*this < other) throw std::logic_error("Natural subtraction below zero");
    Natural difference;
    std::int64_t borrow = 0;
    for (int i = 0; i < size_; ++i) {
      std::int64_t limb = static_cast<std::int64_t>(Limb(i)) -
                          static_cast<std::int64_t>(other.Limb(i)) - borrow;
      borrow = limb < 0 ? 1 : 0;
      if (limb < 0) limb += std::int64_t{1} << 32;
      difference.Push(static_cast<std::uint32_t>(limb));
    }
    difference.Trim();
    return difference;
  }

  Natural operator*(const Natural& other) const {
    if (IsZero() || other.IsZero()) return Natural();
    std::uint64_t wide[2 * kMaxLimbs + 1];
    std::fill(wide, wide + size_ + other.size_ + 1, 0);
    for (int i = 0; i < size_; ++i) {
      std::uint64_t carry = 0;
      for (int j = 0; j < other.size_; ++j) {
        const std::uint64_t term =
            std::uint64_t{limbs_[i]} * other.limbs_[j] + wide[i + j] + carry;
        wide[i + j] = term & 0xFFFFFFFFu;
        carry = term >> 32;
      }
      wide[i + other.size_] += carry;
    }
    Natural product;
    for (int i = 0; i < size_ + other.size_; ++i) product.Push(static_cast<std::uint32_t>(wide[i]));
    product.Trim();
    return product;
  }

  Natural ShiftLeft(int bits) const {
    if (IsZero()) return Natural();
    Natural shifted;
    for (int i = 0; i < bits / 32; ++i) shifted.Push(0);
    const int rest = bits % 32;
    std::uint32_t carry = 0;
    for (int i = 0; i < size_; ++i) {
      shifted.Push(rest == 0 ? limbs_[i] : (limbs_[i] << rest) | carry);
      carry = rest == 0 ? 0 : limbs_[i] >> (32 - rest);
    }
    if (carry != 0) shifted.Push(carry);
    return shifted;
  }

  Natural ShiftRight(int bits) const {
    const int skip = bits / 32;
    if (skip >= size_) return Natural();
    const int rest = bits % 32;
    Natural shifted;
    for (int i = skip; i < size_; ++i) {
      std::uint32_t limb = limbs_[i] >> rest;
      if (rest != 0 && i + 1 < size_) limb |= limbs_[i + 1] << (32 - rest);
      shifted.Push(limb);
    }
    shifted.Trim();
    return shifted;
  }

  // Quotient and remainder by schoolbook binary long division.
  // Requires: divisor != 0.
  static std::pair<Natural, Natural> Divide(const Natural& dividend, const Natural& divisor) {
    Natural quotient;
    Natural remainder;
    for (int bit = dividend.BitLength() - 1; bit >= 0; --bit) {
      remainder = remainder.ShiftLeft(1);
      if (dividend.TestBit(bit)) remainder = remainder + Natural(1);
      quotient = quotient.ShiftLeft(1);
      if (remainder >= divisor) {
        remainder = remainder - divisor;
        quotient = quotient + Natural(1);
      }
    }
    return {quotient, remainder};
  }

  bool TestBit(int bit) const {
    const int limb = bit / 32;
    return limb < size_ && ((limbs_[limb] >> (bit % 32)) & 1) != 0;
  }

  friend bool operator==(const Natural& a, const Natural& b) {
    return (a <=> b) == std::strong_ordering::equal;
  }
  friend std::strong_ordering operator<=>(const Natural& a, const Natural& b) {
    if (a.size_ != b.size_) return a.size_ <=> b.size_;
    for (int i = a.size_; i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] <=> b.limbs_[i];
    }
    return std::strong_ordering::equal;
  }

 private:
  std::uint32_t Limb(int i) const { return i < size_ ? limbs_[i] : 0; }
  void Push(std::uint32_t limb) {
    if (size_ == kMaxLimbs) throw std::logic_error("Natural overflow");
    limbs_[size_++] = limb;
  }
  void Trim() {
    while (size_ > 0 && limbs_[size_ - 1] == 0) --size_;
  }

  // Only the first size_ limbs are ever read.
  std::uint32_t limbs_[kMaxLimbs];
  int size_ = 0;
};

// An exact value mantissa x 2^exponent.
struct Dyadic {
  Natural mantissa;
  int exponent = 0;
};

// The two dyadics brought to their common (smaller) exponent.
inline std::strong_ordering Compare(const Dyadic& a, const Dyadic& b) {
  const int common = std::min(a.exponent, b.exponent);
  return a.mantissa.ShiftLeft(a.exponent - common) <=> b.mantissa.ShiftLeft(b.exponent - common);
}

inline Dyadic Add(const Dyadic& a, const Dyadic& b) {
  const int common = std::min(a.exponent, b.exponent);
  return {a.mantissa.ShiftLeft(a.exponent - common) + b.mantissa.ShiftLeft(b.exponent - common),
          common};
}

inline Dyadic Multiply(const Dyadic& a, const Dyadic& b) {
  return {a.mantissa * b.mantissa, a.exponent + b.exponent};
}

// The nearest value with a 64-bit significand (top bit set), ties to even;
// `tie`, when given, tells whether the value lay exactly half-way.
// Requires: a non-zero value.
inline Dyadic RoundToWorking(const Dyadic& value, bool* tie = nullptr) {
  if (tie != nullptr) *tie = false;
  const int length = value.mantissa.BitLength();
  if (length <= 64) return {value.mantissa.ShiftLeft(64 - length), value.exponent - (64 - length)};
  const int dropped = length - 64;
  Natural kept = value.mantissa.ShiftRight(dropped);
  const Natural rest = value.mantissa - kept.ShiftLeft(dropped);
  const Natural half = Natural::PowerOfTwo(dropped - 1);
  if (tie != nullptr) *tie = rest == half;
  int exponent = value.exponent + dropped;
  if (rest > half || (rest == half && kept.IsOdd())) {
    kept = kept + Natural(1);
    if (kept.BitLength() > 64) {
      kept = kept.ShiftRight(1);
      ++exponent;
    }
  }
  return {kept, exponent};
}

// 10^k for k != 0 rounded to the working precision; for k < 0 the nearest
// value to the exact 10^k, found by long division of a power of two.
inline Dyadic WorkingPowerOfTen(int k) {
  static std::map<int, Dyadic> cache;
  if (auto found = cache.find(k); found != cache.end()) return found->second;
  Dyadic result;
  if (k > 0) {
    result = RoundToWorking({Natural::PowerOfTen(k), 0});
  } else {
    const Natural denominator = Natural::PowerOfTen(-k);
    const int scale = denominator.BitLength() + 63;  // quotient in [2^63, 2^64)
    auto [quotient, remainder] = Natural::Divide(Natural::PowerOfTwo(scale), denominator);
    const auto order = remainder.ShiftLeft(1) <=> denominator;
    if (order > 0 || (order == 0 && quotient.IsOdd())) quotient = quotient + Natural(1);
    result = RoundToWorking({quotient, -scale});  // renormalises a carry to 2^64
  }
  cache.emplace(k, result);
  return result;
}

// Digits d1 ... dn standing for 0.d1...dn x 10^exponent.
struct ModelDigits {
  std::string digits;
  int exponent = 0;
  int scaling_ties = 0;  // scaling products that lay exactly half-way
};

// The 16 digits of a positive finite double, trailing zeros kept.
inline ModelDigits SixteenDigits(double magnitude) {
  int binary_exponent = 0;
  const double fraction = std::frexp(magnitude, &binary_exponent);  // [0.5, 1)
  const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  const int biased = binary_exponent + 16382;  // a = significand x 2^(biased - 16446)
  const Dyadic a{Natural(significand), biased - 16446};

  const std::int64_t numerator = std::int64_t{biased} * 0x4D10 + 0x4D * (biased / 256) +
                                 0x9A * static_cast<std::int64_t>(significand >> 56) - 0x134312F4;
  std::int64_t quotient = numerator / 65536;
  if (numerator % 65536 != 0 && numerator < 0) --quotient;
  int exponent = static_cast<int>(quotient);

  Dyadic s = a;
  int ties = 0;
  bool tie = false;
  const int magnitude_of_exponent = std::abs(exponent);
  const int place_values[3] = {1, 8, 64};
  for (int position = 0; position < 3; ++position) {
    const int digit = magnitude_of_exponent / place_values[position] % 8;
    if (digit == 0) continue;
    const int power = digit * place_values[position];
    s = RoundToWorking(Multiply(s, WorkingPowerOfTen(exponent > 0 ? -power : power)), &tie);
    ties += tie ? 1 : 0;
  }

  const Dyadic ceiling{Natural(0xFFFFFFFFFFFFFC66u), -64};
  if (Compare(s, ceiling) >= 0) {
    ++exponent;
    s = RoundToWorking(Multiply(s, WorkingPowerOfTen(-1)), &tie);
    ties += tie ? 1 : 0;
  }

  Dyadic f = Add(s, {Natural(922), -64});
  if (f.exponent >= 0) throw std::logic_error("scaled value not below 1");
  const int fraction_bits = -f.exponent;
  ModelDigits result;
  result.exponent = exponent;
  result.scaling_ties = ties;
  for (int i = 0; i < 16; ++i) {
    f.mantissa = f.mantissa * Natural(10);
    const Natural whole = f.mantissa.ShiftRight(fraction_bits);
    const std::uint64_t digit = whole.ToUint64();
    if (digit > 9) throw std::logic_error("digit above 9");
    if (i == 0 && digit == 0) throw std::logic_error("leading digit 0");
    result.digits += static_cast<char>('0' + digit);
    f.mantissa = f.mantissa - whole.ShiftLeft(fraction_bits);
  }
  return result;
}

// Sign position and layout: fixed form while the last digit's power of ten
// is at least -limit and the exponent at most limit.
inline std::string Lay(bool negative, ModelDigits d, int limit, char letter) {
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  const int n = static_cast<int>(d.digits.size());
  const int e = d.exponent;
  // Built by appending only: GCC 12 warns falsely (-Wrestrict) on the
  // inlined copies of a string insert or of a literal put before a string.
  std::string text(1, negative ? '-' : ' ');
  if (e - n >= -limit && e <= limit) {
    if (e <= 0) {
      text += '.';
      text.append(static_cast<std::size_t>(-e), '0');
      text += d.digits;
    } else if (e < n) {
      text.append(d.digits, 0, static_cast<std::size_t>(e));
      text += '.';
      text.append(d.digits, static_cast<std::size_t>(e));
    } else {
      text += d.digits;
      text.append(static_cast<std::size_t>(e - n), '0');
    }
  } else {
    text.append(d.digits, 0, 1);
    if (n > 1) {
      text += '.';
      text.append(d.digits, 1);
    }
    char power[16];
    std::snprintf(power, sizeof power, "%c%+03d", letter, e - 1);
    text += power;
  }
  return text;
}

inline std::string SpecialText(bool negative, bool infinity, bool default_nan) {
  const char* digits = infinity ? "1#INF" : default_nan ? "1#IND" : "1#NAN";
  return Lay(negative, {digits, 1}, 16, 'D');
}

// `scaling_ties`, when given, receives ModelDigits::scaling_ties (0 for a
// value without digits).
inline std::string ModelFormatReal(double value, int* scaling_ties = nullptr) {
  if (scaling_ties != nullptr) *scaling_ties = 0;
  const bool negative = std::signbit(value);
  if (std::isnan(value)) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return SpecialText(negative, false, bits == 0xFFF8000000000000u);
  }
  if (std::isinf(value)) return SpecialText(negative, true, false);
  if (value == 0) return " 0";
  const ModelDigits digits = SixteenDigits(std::fabs(value));
  if (scaling_ties != nullptr) *scaling_ties = digits.scaling_ties;
  return Lay(negative, digits, 16, 'D');
}

inline std::string ModelFormatSingle(float value) {
  const bool negative = std::signbit(value);
  if (std::isnan(value)) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return SpecialText(negative, false, bits == 0xFFC00000u);
  }
  if (std::isinf(value)) return SpecialText(negative, true, false);
  if (value == 0) return " 0";
  ModelDigits d = SixteenDigits(std::fabs(static_cast<double>(value)));
  // Seven digits, rounded up by an 8th digit of 5 or more: as a whole
  // number, so a carry out of 9999999 lengthens it by one digit.
  std::uint64_t seven = std::stoull(d.digits.substr(0, 7));
  if (d.digits[7] >= '5') ++seven;
  std::string digits = std::to_string(seven);
  if (digits.size() > 7) {
    digits.pop_back();
    ++d.exponent;
  }
  return Lay(negative, {digits, d.exponent}, 7, 'E');
}

}  // namespace classno::format_real_model

#endif  // CLASSNO_TESTS_RUNTIME_FORMAT_REAL_MODEL_H_
