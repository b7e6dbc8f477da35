/*
 * Picks a toolbar button's background and text colours from a module status. Connected and not
 * synchronised each have their own pair, and any other value shows red with black text.
 */
#include "workstation/core/forms/modulebuttonstatus.h"

namespace workstation {

namespace {
constexpr quint32 kRed = 0xFF0000;
constexpr quint32 kGreen = 0x008000;
constexpr quint32 kYellow = 0xFFFF00;
constexpr quint32 kBlack = 0x000000;
constexpr quint32 kWhite = 0xFFFFFF;
} // namespace

ModuleButtonColors ModuleButtonColorsFor(int status)
{
    switch (status) {
    case kModuleConnected:
        return {kGreen, kWhite};
    case kModuleNotSynchronised:
        return {kYellow, kBlack};
    default:
        return {kRed, kBlack};
    }
}

} // namespace workstation
