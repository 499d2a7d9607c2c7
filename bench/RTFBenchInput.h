// The RTF document of the RTF reading benchmarks: about 4.9 MB that bench/make_rtf_bench.py
// writes from a fixed seed (40,000 paragraphs in 20 formats, font, colour and style tables,
// character formatting, \u escapes, a few pictures). It is made when a benchmark starts, never
// kept in the repository; Python 3 comes from scripts/setup.
#pragma once

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#ifndef BENCH_DIR
#error "BENCH_DIR names the folder of the benchmark sources"
#endif

// The generator's output for the given arguments.
inline std::string RTFBenchGenerate(const std::string& arguments) {
  const std::string command = "python3 \"" BENCH_DIR "/make_rtf_bench.py\"" + arguments;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string bytes;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) bytes.append(buffer, n);
  if (pclose(pipe) != 0 || bytes.empty()) throw std::runtime_error(command + " failed");
  return bytes;
}

inline std::string RTFBenchDocument() {
  static const std::string document = RTFBenchGenerate("");
  return document;
}

// The generator's document of Paragraphs paragraphs (40,000 make the 4.9 MB one), with a small
// table after every 200th paragraph when Tables is set. Made once per program and arguments.
inline const std::string& RTFBenchDocument(int Paragraphs, bool Tables) {
  static std::map<std::pair<int, bool>, std::string> documents;
  auto [it, made] = documents.try_emplace({Paragraphs, Tables});
  if (made)
    it->second = RTFBenchGenerate(" --paragraphs " + std::to_string(Paragraphs) + (Tables ? " --tables" : ""));
  return it->second;
}
