/*
 * Computes an MD5 digest through OpenSSL and writes it as lowercase hex, giving an empty string if
 * any digest step fails.
 */
#include "content/CFunc.h"

#include <memory>

#include <openssl/evp.h>
#include <spdlog/spdlog.h>

std::string CFunc::CommonMD5(std::string_view str) {
  // The smart pointer frees the context on each return path.
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), str.data(), str.size()) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), digest, &len) != 1) {
    spdlog::error("CommonMD5: digest failed");
    return {};
  }
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(len * 2);
  for (unsigned int i = 0; i < len; ++i) {
    // High half first: byte 0xAF gives 'a', then 'f'.
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}
