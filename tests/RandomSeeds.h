// The seeds of a random run whose cases all draw from one generator, seeded once: Name=n runs
// seed n, Name + "S"=a-b runs seeds a to b one after the other (so that a block of seeds costs one
// start of the program, see scripts/random-runs), and neither runs Default, the seed CI runs.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

inline std::vector<unsigned> RandomRunSeeds(const std::string& Name, unsigned Default) {
  const char* range = std::getenv((Name + "S").c_str());
  if (range && *range) {
    const unsigned from = static_cast<unsigned>(std::strtoul(range, nullptr, 10));
    const char* dash = std::strchr(range, '-');
    const unsigned to = dash ? static_cast<unsigned>(std::strtoul(dash + 1, nullptr, 10)) : from;
    std::vector<unsigned> seeds;
    for (unsigned s = from; s <= to && s >= from; ++s) seeds.push_back(s);
    return seeds;
  }
  const char* one = std::getenv(Name.c_str());
  return {one && *one ? static_cast<unsigned>(std::strtoul(one, nullptr, 10)) : Default};
}
