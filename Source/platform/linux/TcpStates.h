#pragma once
// Linux TCP states (include/net/tcp_states.h) as the table's state numbers 1-12.

#include <cstdint>

namespace tarvex {

// 0 when the kernel state has no place in the table (a newer kernel's extra states).
constexpr uint32_t TableStateOfLinux(unsigned linuxState) {
    switch (linuxState) {
        case 1:
            return 5;  // ESTABLISHED
        case 2:
            return 3;  // SYN_SENT
        case 3:
            return 4;  // SYN_RECV
        case 4:
            return 6;  // FIN_WAIT1
        case 5:
            return 7;  // FIN_WAIT2
        case 6:
            return 11;  // TIME_WAIT
        case 7:
            return 1;  // CLOSE
        case 8:
            return 8;  // CLOSE_WAIT
        case 9:
            return 10;  // LAST_ACK
        case 10:
            return 2;  // LISTEN
        case 11:
            return 9;  // CLOSING
        case 12:
            return 4;  // NEW_SYN_RECV: a half-open connection
        default:
            return 0;
    }
}

}  // namespace tarvex
