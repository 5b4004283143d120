/*
 * Compares pictures and texts with stored files, or first rewrites those files when the update
 * variable is set. A fresh file is then read back and compared too.
 */
#include "platform/ui/testing/goldens.h"

#include "platform/ui/draw/render_png.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace ui_testing {

// Only the variable's presence counts, so even a value of 0 turns updating on.
bool UpdatingGoldens() {
    return std::getenv("QXCTOC_UPDATE_GOLDEN") != nullptr;
}

// A failed ASSERT leaves only this method; the calling test runs on.
void GoldenFolder::ExpectPng(const std::string& name, const QImage& image) const {
    if (UpdatingGoldens()) {
        ASSERT_TRUE(RenderToPng(image, Path(name)));
    }
    const QImage golden(QString::fromStdString(Path(name)));
    ASSERT_FALSE(golden.isNull()) << "missing golden " << name;
    if (!platform::ui::ImagesEqual(golden, image)) {
        // The picture taken, beside the temporary files, to compare by eye.
        const char* folder = std::getenv("TMPDIR");
        const std::string taken = std::string(folder != nullptr ? folder : "/tmp") + "/taken-" + name;
        RenderToPng(image, taken);
        ADD_FAILURE() << "picture differs from golden " << name << " (taken: " << taken << ")";
    }
}

void GoldenFolder::ExpectText(const std::string& name, const std::string& text) const {
    // The temporary stream closes at the end of the statement, so the text is written out before
    // the read below.
    if (UpdatingGoldens())
        std::ofstream(Path(name), std::ios::binary) << text;
    std::ifstream in(Path(name), std::ios::binary);
    ASSERT_TRUE(in) << "missing golden " << name;
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(golden.str(), text) << "golden " << name;
}

} // namespace ui_testing
