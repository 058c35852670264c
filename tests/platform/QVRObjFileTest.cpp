/*
 * Checks the OBJ reader on its own: which corner forms it accepts, how exactly numbers survive
 * writing and reading, and what it says about bad input. Text goes straight to Parse, so no files
 * are needed except for the missing-file test. Messages start with the name given to Parse and a
 * line number counted from 1.
 */
#include <gtest/gtest.h>

#include <string>

#include "QVRObjFile.h"

TEST(QVRObjFileTest, ParsesVerticesFacesAndCornerForms) {
  QVRObjFile f;
  std::string error;
  // Negative corners count back from the last vertex read so far: with four vertices, -4 -2 -1
  // become 0, 2, 3 in the zero-based list. Texture and normal parts after the slashes leave the
  // vertex index unchanged.
  ASSERT_TRUE(f.Parse("# cube corner\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvn 0 0 1\n"
                      "f 1/1/1 2//1 3\nf -4 -2 -1\ng tail\n",
                      "t", error))
      << error;
  EXPECT_EQ(f.GetNbVertices(), 4);
  ASSERT_EQ(f.faces.size(), 2u);
  EXPECT_EQ(f.faces[0], (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(f.faces[1], (std::vector<int>{0, 2, 3}));
}

TEST(QVRObjFileTest, RoundTripKeepsPositionsExactly) {
  QVRObjFile f;
  // Values such as 1/3 come back equal only if the text carries enough digits, 17 significant ones
  // in the worst case for a double.
  f.xyz = {0.1, 1.0 / 3.0, -2.5e-17, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  f.faces = {{0, 1, 2, 3}};
  QVRObjFile g;
  std::string error;
  ASSERT_TRUE(g.Parse(f.ToText(), "round", error)) << error;
  EXPECT_EQ(g.xyz, f.xyz);
  EXPECT_EQ(g.faces, f.faces);
}

struct MalformedCase {
  const char* name;
  // A std::string, because two of the cases hold a NUL byte that would end a C string early.
  std::string text;
  const char* expected;  // part of the message, with the line number
};

class QVRObjFileMalformedTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(QVRObjFileMalformedTest, GivesLineNumberedError) {
  const MalformedCase& c = GetParam();
  QVRObjFile f;
  std::string error;
  EXPECT_FALSE(f.Parse(c.text, "m.obj", error));
  EXPECT_NE(error.find(c.expected), std::string::npos) << error;
}

// The lengths 9 and 33 count the embedded NUL and the final line end. Unprintable bytes are quoted
// as '?'; the backslash in the expected text keeps two question marks and a quote from forming a
// trigraph. With three vertices, corner -4 points before the first one.
INSTANTIATE_TEST_SUITE_P(
    Cases, QVRObjFileMalformedTest,
    ::testing::Values(MalformedCase{"bad_number", "v 0 0 0\nv 1 x 0\n", "m.obj:2: bad vertex coordinate"},
                      MalformedCase{"missing_coordinate", "v 0 0\n", "m.obj:1: bad vertex coordinate"},
                      MalformedCase{"nan", "v 0 0 0\nv nan 0 0\n", "m.obj:2:"},
                      MalformedCase{"infinite", "v 1e999 0 0\n", "m.obj:1:"},
                      MalformedCase{"index_too_large", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n", "m.obj:4: face corner 4 out of range"},
                      MalformedCase{"index_zero", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n", "m.obj:4: bad face corner"},
                      MalformedCase{"negative_too_far", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -4 1 2\n", "m.obj:4:"},
                      MalformedCase{"two_corners", "v 0 0 0\nv 1 0 0\nf 1 2\n", "m.obj:3: face with fewer than three corners"},
                      MalformedCase{"garbage_corner", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3a\n", "m.obj:4: bad face corner"},
                      MalformedCase{"control_bytes", "v 0 \x01\x02 0\n", "m.obj:1: bad vertex coordinate '?\?'"},
                      MalformedCase{"nul_in_coordinate", std::string("v 0 0 0\0\n", 9), "m.obj:1: bad vertex coordinate '0?'"},
                      MalformedCase{"nul_in_corner", std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\0\n", 33),
                                    "m.obj:4: bad face corner '3?'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QVRObjFileTest, LongOffendingTokenIsQuotedShort) {
  const std::string token(100000, 'x');
  // The long token is placed as a coordinate, as the part after a slash and as a whole corner,
  // since each could be quoted by a different message.
  for (const std::string& text : {"v 0 " + token + " 0\n", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4/" + token + "\n",
                                  "v 0 0 0\nf 1 2 " + token + "\n"}) {
    QVRObjFile f;
    std::string error;
    EXPECT_FALSE(f.Parse(text, "m.obj", error));
    EXPECT_LT(error.size(), 80u) << error.substr(0, 200);
  }
}

TEST(QVRObjFileTest, MissingFileIsAnError) {
  QVRObjFile f;
  std::string error;
  EXPECT_FALSE(f.Read("/nonexistent/dir/none.obj", error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
}
