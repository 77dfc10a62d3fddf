/*
 * Joins what each library reports through its own version call, not the headers' macros, with "?"
 * when libcurl gives none.
 */
#include "platform/program/library_versions.h"

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <sqlite3.h>

namespace zephyra {

std::string library_versions() {
  const curl_version_info_data* curl = curl_version_info(CURLVERSION_NOW);
  std::string text = "libcurl/";
  text += curl != nullptr && curl->version != nullptr ? curl->version : "?";
  text += " OpenSSL/";
  text += OpenSSL_version(OPENSSL_VERSION_STRING);
  text += " SQLite/";
  text += sqlite3_libversion();
  return text;
}

}  // namespace zephyra
