#pragma once

namespace workstation {

// The pay source of a payment: 1 is cash, 2 the balance of an Internet-centre
// place, higher ones are bank payments.
inline constexpr int kCashPaySource = 1;
inline constexpr int kIccPaySource = 2;

} // namespace workstation
