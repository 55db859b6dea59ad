// Draws the dialog's skin bitmap and the application icon into the build tree, where they
// are compiled into the program's resources. Usage: varne_resgen <output directory>

#include "res/gen/BmpWriter.h"
#include "res/gen/IconArtwork.h"
#include "res/gen/SkinArtwork.h"

#include <filesystem>
#include <iostream>
#include <string>

namespace {

// Prints the message with the tool's prefix to standard error and returns 1, so main can return
// the result directly as the process exit status.
int Fail(const std::string& message) {
    std::cerr << "varne_resgen: " << message << '\n';
    return 1;
}

// Tests every pixel of the skin. Pure blue (0, 0, 255) counts as the intended ground and passes.
// Any other pixel that LooksLikeGround accepts fails the check, after its coordinates are printed,
// because the window shape would cut it out as well.
bool ArtworkAvoidsGround(const QImage& skin) {
    for (int y = 0; y < skin.height(); ++y) {
        for (int x = 0; x < skin.width(); ++x) {
            const QRgb pixel = skin.pixel(x, y);
            const bool ground = pixel == qRgb(0, 0, 255);
            if (!ground && varne::gen::LooksLikeGround(pixel)) {
                std::cerr << "varne_resgen: panel pixel (" << x << ", " << y
                          << ") has the ground colour\n";
                return false;
            }
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        return Fail("usage: varne_resgen <output directory>");
    }
    const std::filesystem::path out(argv[1]);
    std::error_code error;
    // Also creates the output directory itself when it does not exist yet.
    std::filesystem::create_directories(out / "skin", error);
    std::filesystem::create_directories(out / "icons", error);
    if (error) {
        return Fail("cannot create " + out.string() + ": " + error.message());
    }

    // The check runs before anything is written, so a failing skin leaves no bitmap behind.
    const QImage skin = varne::gen::DrawSkin();
    if (!ArtworkAvoidsGround(skin)) {
        return Fail("the skin artwork would be cut out by the window shape");
    }
    if (!varne::gen::WriteBmp24(skin, (out / "skin" / "skin.bmp").string())) {
        return Fail("cannot write the skin bitmap");
    }
    // Each entry pairs a pixel size and a file name with the function that draws it: the
    // application and records icons, each at 256 and 64 pixels.
    struct Icon {
        int size;
        const char* name;
        QImage (*draw)(int);
    };
    for (const Icon& icon : {Icon{256, "varne.png", varne::gen::DrawIcon},
                             Icon{64, "varne-64.png", varne::gen::DrawIcon},
                             Icon{256, "varne-records.png", varne::gen::DrawRecordsIcon},
                             Icon{64, "varne-records-64.png", varne::gen::DrawRecordsIcon}}) {
        const std::string path = (out / "icons" / icon.name).string();
        // The first icon that cannot be saved ends the run with status 1, and the icons after it
        // are not drawn.
        if (!icon.draw(icon.size).save(QString::fromStdString(path), "PNG")) {
            return Fail("cannot write " + path);
        }
    }
    return 0;
}
