/*
 * Checks that QVRTqmMesh2QuadOut gives the stream or null by the global Print_For_Debug_Mesh2Quad,
 * while QVRTqmMesh2QuadAlwaysOut ignores it; the switch is restored at the end.
 */
#include "QVRTqmMesh2QuadPrint.h"

#include <gtest/gtest.h>

namespace {

TEST(QVRTqmMesh2QuadPrintTest, SwitchedHelperFollowsPrintForDebugMesh2Quad) {
  QVRPWXOutput* const stream = &QVRPWXOutput::GetOut();
  const int saved = Print_For_Debug_Mesh2Quad;
  Print_For_Debug_Mesh2Quad = 0;
  EXPECT_EQ(QVRTqmMesh2QuadOut(), nullptr);
  EXPECT_EQ(&QVRTqmMesh2QuadAlwaysOut(), stream);
  Print_For_Debug_Mesh2Quad = 1;
  EXPECT_EQ(QVRTqmMesh2QuadOut(), stream);
  EXPECT_EQ(&QVRTqmMesh2QuadAlwaysOut(), stream);
  Print_For_Debug_Mesh2Quad = saved;
}

}  // namespace
