// The libcurl side of the benches that make each request on a fresh object:
// one URL fetched again and again, each time on a fresh easy handle, the
// body kept and checked.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <functional>
#include <string>

namespace velquor::bench {

inline size_t KeepCurlBody(char* data, size_t size, size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

// count requests of url (a POST of postFields when given, else a GET); false
// at the first that fails or whose body bodyIsRight refuses.
inline bool CurlFetches(const std::string& url, int count, const std::function<bool(const std::string&)>& bodyIsRight,
                        const char* postFields = nullptr) {
  for (int i = 0; i < count; ++i) {
    CURL* curl = curl_easy_init();
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    if (postFields != nullptr) curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postFields);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, KeepCurlBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const bool ok = curl_easy_perform(curl) == CURLE_OK && bodyIsRight(body);
    curl_easy_cleanup(curl);
    if (!ok) return false;
  }
  return true;
}

}  // namespace velquor::bench
