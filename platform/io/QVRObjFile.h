#pragma once

#include <string>
#include <vector>

/// Neutral content of a Wavefront OBJ file: vertex positions and polygonal faces. Face corners
/// are 0-based vertex indices. Only "v" and "f" records are read; texture and normal indices of
/// a corner ("7/3/2") are ignored; comments, groups, materials and other records are skipped.
struct QVRObjFile {
  std::vector<double> xyz;               // three values per vertex
  std::vector<std::vector<int>> faces;  // corners, 0-based, in file order
  /// Comment lines written at the top of the file (without the leading "#").
  std::vector<std::string> header;

  int GetNbVertices() const { return static_cast<int>(xyz.size() / 3); }

  /// Parses a file. Returns false and sets `error` to "path:line: reason" for a bad number, a
  /// non-finite coordinate, a face of fewer than three corners, or a corner index out of range
  /// (negative indices count back from the last vertex read, as the format allows).
  bool Read(const std::string& path, std::string& error);
  /// Parses text; `name` prefixes error messages.
  bool Parse(const std::string& text, const std::string& name, std::string& error);
  /// Writes the content with 17 significant digits; false when the file cannot be written.
  bool Write(const std::string& path, std::string& error) const;
  std::string ToText() const;

  /// `text` in single quotes for a message: its first 32 characters, followed by "..." when it is
  /// longer, each byte outside printable ASCII shown as '?'.
  static std::string Quote(const std::string& text);
};
