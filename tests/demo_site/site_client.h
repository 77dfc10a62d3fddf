// A plain libcurl GET for the tests of the video pages and of the program.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>

namespace zephyra::demo::testing {

struct Got {
  CURLcode result = CURLE_OK;
  long status = 0;
  std::string content_type;
  std::string body;
};

// `as_is`: the path goes out exactly as written, "../" included, as a hostile client sends it.
inline Got get_url(const std::string& url, bool as_is = false) {
  Got got;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_PATH_AS_IS, as_is ? 1L : 0L);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
  });
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &got.body);
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 120L);  // a hung site fails the test instead of blocking it
  got.result = curl_easy_perform(curl.get());
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &got.status);
  const char* type = nullptr;
  if (curl_easy_getinfo(curl.get(), CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) got.content_type = type;
  return got;
}

}  // namespace zephyra::demo::testing
