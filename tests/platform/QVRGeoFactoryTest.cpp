/*
 * Checks that a factory counts and removes just the objects it created, and that tolerances of
 * zero or below are invalid. The removal tests follow the live count as objects come and go; the
 * refusal test also reads the debug stream, diverted into a string while a capture object lives.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "QVRGeoFactory.h"
#include "QVRPWXOutput.h"

namespace {

// Captures the debug stream for the life of the object.
class DebugCapture {
public:
  DebugCapture() { QVRPWXOutput::GetOut().SetSink(&m_text); }
  // Runs before m_text is destroyed, so the stream never keeps a dangling sink. It sets null
  // rather than the earlier sink, so captures must not be nested.
  ~DebugCapture() { QVRPWXOutput::GetOut().SetSink(nullptr); }
  std::string Text() const { return m_text.str(); }

private:
  std::ostringstream m_text;
};

}  // namespace

TEST(QVRGeoFactoryTest, RemovesWhatItOwnsOnce) {
  QVRGeoFactory factory(0.01);
  EXPECT_DOUBLE_EQ(factory.GetResolution(), 0.01);
  QVRGeoPoint* p = factory.CreatePoint(QVRMathPoint(1, 2, 3));
  QVRGeoLine* l = factory.CreateLine(QVRMathPoint(), QVRMathPoint(1, 0, 0));
  EXPECT_EQ(factory.GetLiveCount(), 2);
  EXPECT_EQ(p->GetFactory(), &factory);
  EXPECT_TRUE(factory.Remove(p));
  EXPECT_EQ(factory.GetLiveCount(), 1);
  EXPECT_TRUE(factory.Owns(l));
  EXPECT_TRUE(factory.RemoveObject(l, 0));
  EXPECT_EQ(factory.GetLiveCount(), 0);
}

TEST(QVRGeoFactoryTest, DoubleOrForeignRemovalIsANoOpWithADebugLine) {
  QVRGeoFactory a, b;
  QVRGeoPoint* p = a.CreatePoint(QVRMathPoint());
  DebugCapture capture;
  EXPECT_FALSE(b.Remove(p));
  EXPECT_EQ(a.GetLiveCount(), 1);
  EXPECT_TRUE(a.Remove(p));
  EXPECT_FALSE(a.Remove(p));
  EXPECT_FALSE(a.Remove(nullptr));
  // One match in the text collected from all three refused calls is enough to pass.
  EXPECT_NE(capture.Text().find("not owned by this factory or was already removed"), std::string::npos);
}

TEST(QVRGeoFactoryTest, ProtectedInterfaceIsTheFactory) {
  QVRGeoFactory factory;
  EXPECT_EQ(QVRGeoFactoryProtected::GetFactoryProtectedInterface(&factory), &factory);
  EXPECT_EQ(QVRGeoFactoryProtected::GetFactoryProtectedInterface(nullptr), nullptr);
}

TEST(QVRToleranceTest, ValidityAndDefault) {
  EXPECT_TRUE(QVRTolerance(1e-3).IsValid());
  EXPECT_FALSE(QVRTolerance(0.0).IsValid());
  // One negative argument invalidates the pair, even beside a positive one.
  EXPECT_FALSE(QVRTolerance(-1.0, 1.0).IsValid());
  EXPECT_DOUBLE_EQ(QVRGetDefaultTolerance()->GetResolution(), 1e-3);
  EXPECT_DOUBLE_EQ(QVRTolerance(0.5).GetLength(), 0.5);
}
