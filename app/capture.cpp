#include "app/capture.h"

namespace Orlo_Utility {

std::unique_ptr<ICaptureScreen> MakeCaptureScreen() { return std::make_unique<NullCapture>(); }

}  // namespace Orlo_Utility
