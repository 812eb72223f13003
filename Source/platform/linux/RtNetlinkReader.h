#pragma once
// Ask the kernel for its links and IPv4 addresses over NETLINK_ROUTE

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/linux/RtNetlinkParser.h"
#include "platform/linux/UniqueFd.h"

namespace tarvex {

class RtNetlinkReader {
  public:
    RtNetlinkReader();

    // Every link in the kernel's order. 0, or the errno that kept the list from being read.
    int DumpLinks(std::vector<LinkInfo>& out);
    // One link by index; ENODEV when there is no such link (any more).
    int GetLink(uint32_t index, LinkInfo& out);
    // The IPv4 addresses of one link, in the kernel's order (the primary address first).
    int DumpAddresses(uint32_t index, std::vector<AddressInfo>& out);

  private:
    template <class Item, class Request, class Parse>
    int Ask(Request& request, Parse parse, std::vector<Item>& out);
    bool Open();

    UniqueFd fd_;
    std::unique_ptr<std::byte[]> buffer_;
    uint32_t sequence_ = 0;
};

}  // namespace tarvex
