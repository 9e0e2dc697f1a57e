// The calculator's dialogue: banner, one number, search, report, class
// number, again and again until 0 is typed.
#include "calculator/calculator.h"

#include "runtime/messages.h"

namespace classno {

Calculator::Calculator(Console& console) : console_(console) {}

void Calculator::MainLoop() {
  BuildPrimeTable();
  for (;;) {
    ShowBanner();
    N = console_.PromptReal(kPromptD);
    // Exactly 0 (or -0) ends the program; every other value goes on.
    if (N == 0) return;
    // Past 1,000,000 (or negative) nothing is reported: the banner comes
    // again at once.
    if (!FindFundamental()) continue;
    ReportDiscriminant();
    ClassNumber();
  }
}

void Calculator::ShowBanner() {
  console_.PrintTextLine(kBannerLine1);
  console_.PrintTextLine(kBannerLine2);
  console_.PrintTextLine(kBannerLine3);
  console_.PrintTextLine(kBannerLine4);
  console_.PrintTextLine(kInputLimit);
  console_.PrintTextLine("");
}

}  // namespace classno
