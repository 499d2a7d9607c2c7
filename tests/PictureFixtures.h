// The picture fixtures of tests/data/pictures/ (made by make_fixtures.py and make_jpeg.c there).
#pragma once

#include <fstream>
#include <sstream>
#include <string>

inline std::string PictureFixture(const std::string& name) {
  std::ifstream f(std::string(TEST_DATA_DIR) + "/pictures/" + name, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}
