/*
 * Turns OBJ text into flat coordinate and corner arrays and back. Read loads the whole file and
 * hands it to Parse, which works line by line and stops at the first bad record; Write sends the
 * output of ToText to disk. Indices are 1-based in the text and 0-based in memory, and the shift
 * is made only in Parse and ToText.
 */
#include "QVRObjFile.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

namespace {

bool ParseDouble(const std::string& token, double& value) {
  if (token.empty()) return false;
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an older ERANGE would
  // otherwise reject a good number.
  errno = 0;
  value = std::strtod(token.c_str(), &end);
  // The whole token is the number: a NUL byte inside it ends strtod's reading, not the token.
  return end == token.c_str() + token.size() && errno != ERANGE && std::isfinite(value);
}

// A face corner "i", "i/t", "i//n" or "i/t/n": the vertex index before the first slash.
bool ParseCorner(const std::string& token, long& index) {
  // "7/3/2" gives "7"; without a slash, find returns npos and the whole token is kept. "/3" gives
  // an empty head, which is refused.
  std::string head = token.substr(0, token.find('/'));
  if (head.empty()) return false;
  char* end = nullptr;
  errno = 0;
  index = std::strtol(head.c_str(), &end, 10);
  return end == head.c_str() + head.size() && errno != ERANGE && index != 0;
}

std::string Where(const std::string& name, int line) { return name + ":" + std::to_string(line) + ": "; }

}  // namespace

std::string QVRObjFile::Quote(const std::string& text) {
  constexpr size_t kShown = 32;
  std::string shown = text.substr(0, kShown);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) c = '?';
  return "'" + shown + (text.size() > kShown ? "...'" : "'");
}

bool QVRObjFile::Parse(const std::string& text, const std::string& name, std::string& error) {
  // Old content goes first. When Parse returns false, the records before the bad line remain in
  // the arrays, so the result must be discarded.
  xyz.clear();
  faces.clear();
  header.clear();
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    // getline splits on '\n' only, so a file with CRLF line ends leaves a '\r' here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream ls(line);
    std::string tag;
    if (!(ls >> tag) || tag[0] == '#') continue;
    if (tag == "v") {
      std::string t[3];
      double c[3];
      for (int i = 0; i < 3; ++i) {
        if (!(ls >> t[i]) || !ParseDouble(t[i], c[i])) {
          error = Where(name, lineNo) + "bad vertex coordinate " + Quote(t[i]);
          return false;
        }
      }
      // Appended only after all three numbers are good, which keeps the array length a multiple of
      // three. Further values on the line are not read.
      xyz.insert(xyz.end(), c, c + 3);
    } else if (tag == "f") {
      std::vector<int> face;
      std::string token;
      // Counts the vertices read so far, so a face can use only those on earlier lines.
      const long nv = static_cast<long>(GetNbVertices());
      while (ls >> token) {
        long idx = 0;
        if (!ParseCorner(token, idx)) {
          error = Where(name, lineNo) + "bad face corner " + Quote(token);
          return false;
        }
        // With nv = 8, corner 1 becomes 0, -1 becomes 7 and -8 becomes 0; 9 becomes 8 and -9
        // becomes -1, both refused below.
        long zeroBased = idx > 0 ? idx - 1 : nv + idx;
        if (zeroBased < 0 || zeroBased >= nv) {
          error = Where(name, lineNo) + "face corner " + std::to_string(idx) + " out of range (1.." + std::to_string(nv) + ")";
          return false;
        }
        face.push_back(static_cast<int>(zeroBased));
      }
      if (face.size() < 3) {
        error = Where(name, lineNo) + "face with fewer than three corners";
        return false;
      }
      faces.push_back(std::move(face));
    }
  }
  return true;
}

bool QVRObjFile::Read(const std::string& path, std::string& error) {
  std::ifstream file(path, std::ios::in | std::ios::binary);
  if (!file) {
    error = path + ": cannot open file";
    return false;
  }
  std::ostringstream text;
  // An empty file sets the fail state of `text`, but its string is still empty and parses as
  // content without vertices.
  text << file.rdbuf();
  return Parse(text.str(), path, error);
}

std::string QVRObjFile::ToText() const {
  std::ostringstream out;
  // 17 digits are enough for a double to read back as the same value.
  out.precision(std::numeric_limits<double>::max_digits10);
  for (const std::string& h : header) out << "#" << h << "\n";
  for (size_t i = 0; i + 2 < xyz.size(); i += 3) out << "v " << xyz[i] << " " << xyz[i + 1] << " " << xyz[i + 2] << "\n";
  for (const auto& f : faces) {
    out << "f";
    for (int c : f) out << " " << (c + 1);
    out << "\n";
  }
  return out.str();
}

bool QVRObjFile::Write(const std::string& path, std::string& error) const {
  std::ofstream file(path, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!file) {
    error = path + ": cannot open file for writing";
    return false;
  }
  file << ToText();
  // Buffered data may reach the disk only on closing, so the state is tested afterwards to catch a
  // late failure.
  file.close();
  if (!file) {
    error = path + ": write failed";
    return false;
  }
  return true;
}
