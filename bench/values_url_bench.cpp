// Cracking and canonicalising URLs of the shapes feeds and services use.
#include "values/miUrl.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr size_t kUrlCount = 100000;

std::vector<std::string> makeUrls() {
    const char* shapes[] = {
        "http://www.example.org/news/%zu/index.rss",
        "HTTPS://User:Secret@Feeds.Example.COM:443/a/./b/../c/item-%zu?format=atom#top",
        "ftp://mirror.example.net:21/pub/releases/%zu/../latest/",
        "file:///home/reader/feeds/%zu.xml",
        "http://h.example.org:8080/soap/endpoint/%zu?wsdl",
        "//cdn.example.org/assets/%zu/logo.png",
    };
    std::vector<std::string> urls;
    urls.reserve(kUrlCount);
    char text[256];
    for (size_t i = 0; i < kUrlCount; ++i) {
        std::snprintf(text, sizeof text, shapes[i % std::size(shapes)], i);
        urls.emplace_back(text);
    }
    return urls;
}

void BM_CrackAndCanonicalize100k(benchmark::State& state) {
    const std::vector<std::string> urls = makeUrls();
    char out[512];
    for (auto _ : state) {
        for (const std::string& url : urls) {
            CrackedUrlRec cracked;
            benchmark::DoNotOptimize(miCrackUrl(url.c_str(), &cracked));
            long size = sizeof out;
            int32_t error = 0;
            benchmark::DoNotOptimize(miCanonicalizeUrl(url.c_str(), out, &size, &error));
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * urls.size()));
}
BENCHMARK(BM_CrackAndCanonicalize100k)->Unit(benchmark::kMillisecond);

} // namespace
