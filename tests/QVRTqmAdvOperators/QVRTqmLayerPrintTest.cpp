/*
 * Checks when the layers' print helpers hand out the one shared output stream and when they give
 * null. The cases set switches through scope objects, call the helpers and compare the result with
 * the address of QVRPWXOutput::GetOut(). The switches are shared by the whole process, so the
 * scope objects put back what they found and a case leaves no setting behind for the next. The
 * last case compares the written text instead of a pointer.
 */
#include "QVRTqmBasicOpsPrint.h"
#include "QVRTqmBorderPrint.h"
#include "QVRTqmP2QPrint.h"
#include "QVRTqmQuadCoverPrint.h"
#include "QVRTqmSegmentationPrint.h"
#include "QVRTqmServicesPrint.h"
#include "QVRTqmSwitches.h"

#include "QVRTestDebugCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Sets "Activate_TqmPrint" (null: unset) for the scope, then restores what was read at load.
class TqmPrintSwitch {
public:
  explicit TqmPrintSwitch(const char* text) {
    const char* saved = QVRTqmSwitchText(QVRTqmSwitchNames::kActivateTqmPrint);
    // The flag keeps an unset switch apart from one set to an empty text, which m_saved alone
    // could not tell.
    m_wasSet = saved != nullptr;
    if (saved) m_saved = saved;
    QVRTqmSetSwitchText(QVRTqmSwitchNames::kActivateTqmPrint, text);
  }
  ~TqmPrintSwitch() { QVRTqmSetSwitchText(QVRTqmSwitchNames::kActivateTqmPrint, m_wasSet ? m_saved.c_str() : nullptr); }
  TqmPrintSwitch(const TqmPrintSwitch&) = delete;
  TqmPrintSwitch& operator=(const TqmPrintSwitch&) = delete;

private:
  bool m_wasSet = false;
  std::string m_saved;
};

// Sets a load-time integer switch for the scope.
class IntSwitch {
public:
  // The initializer list saves the old value before the body overwrites it. The switch is held by
  // reference and must outlive this object.
  IntSwitch(int& value, int set) : m_value(value), m_saved(value) { m_value = set; }
  ~IntSwitch() { m_value = m_saved; }
  IntSwitch(const IntSwitch&) = delete;
  IntSwitch& operator=(const IntSwitch&) = delete;

private:
  int& m_value;
  int m_saved;
};

struct SwitchedCase {
  const char* name;
  QVRPWXOutput* (*out)();
};

const SwitchedCase kTqmPrintHelpers[] = {
    {"services", [] { return QVRTqmServicesTqmPrintOut(); }},
    {"border", [] { return QVRTqmBorderTqmPrintOut(); }},
    {"border, never always", [] { return QVRTqmBorderTqmPrintOut(false); }},
    {"p2q", [] { return QVRTqmP2QTqmPrintOut(); }},
    {"p2q, never always", [] { return QVRTqmP2QTqmPrintOut(false); }},
};

TEST(QVRTqmLayerPrintTest, TqmPrintHelpersGiveTheStreamOnlyUnderTheSwitch) {
  QVRPWXOutput* const stream = &QVRPWXOutput::GetOut();
  for (const SwitchedCase& c : kTqmPrintHelpers) {
    SCOPED_TRACE(c.name);
    {
      TqmPrintSwitch off(nullptr);
      EXPECT_EQ(c.out(), nullptr);
    }
    // The block above has already restored the switch, so this object saves the state found at
    // load, not the null set by off.
    TqmPrintSwitch on("1");
    EXPECT_EQ(c.out(), stream);
  }
}

TEST(QVRTqmLayerPrintTest, AlwaysHelpersGiveTheStreamWhateverTheSwitches) {
  QVRPWXOutput* const stream = &QVRPWXOutput::GetOut();
  TqmPrintSwitch off(nullptr);
  IntSwitch services(Print_For_Tqm_services, 0);
  EXPECT_EQ(&QVRTqmServicesAlwaysOut(), stream);
  EXPECT_EQ(&QVRTqmBorderAlwaysOut(), stream);
  EXPECT_EQ(&QVRTqmP2QAlwaysOut(), stream);
  EXPECT_EQ(&QVRTqmSegmentationAlwaysOut(), stream);
  EXPECT_EQ(&QVRTqmBasicOpsAlwaysOut(), stream);
  EXPECT_EQ(&QVRTqmQuadCoverAlwaysOut(), stream);
  // The argument true replaces the switch: with the switch unset, the same helpers give null when
  // called with false.
  EXPECT_EQ(QVRTqmBorderTqmPrintOut(true), stream);
  EXPECT_EQ(QVRTqmP2QTqmPrintOut(true), stream);
  EXPECT_EQ(QVRTqmServicesOut(true), stream);
}

TEST(QVRTqmLayerPrintTest, ServicesHelperFollowsItsOwnSwitchOnly) {
  QVRPWXOutput* const stream = &QVRPWXOutput::GetOut();
  // Activate_TqmPrint stays on for the whole test, so the nulls below show that it does not open
  // the services stream.
  TqmPrintSwitch tqmPrint("1");
  {
    IntSwitch off(Print_For_Tqm_services, 0);
    EXPECT_EQ(QVRTqmServicesOut(), nullptr);
    EXPECT_EQ(QVRTqmServicesOut(false), nullptr);
  }
  IntSwitch on(Print_For_Tqm_services, 1);
  EXPECT_EQ(QVRTqmServicesOut(), stream);
  EXPECT_EQ(QVRTqmServicesOut(false), stream);
}

TEST(QVRTqmLayerPrintTest, BadInputReportIsWrittenWhateverTheSwitch) {
  IntSwitch off(Print_For_Tqm_services, 0);
  QVRTestDebugCapture capture;
  QVRTqmReportBadInput("Service", "no mesh");
  EXPECT_EQ(capture.Text(), " Service : no mesh\n");
}

}  // namespace
