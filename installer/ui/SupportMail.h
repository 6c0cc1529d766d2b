#pragma once

#include <string>

namespace ovinstaller {

// The maker's support address, the recipient of the support mail.
inline constexpr char kSupportAddress[] = "support@ostrova.audio";

// RFC 3986 percent-encoding: unreserved characters (letters, digits, "-", ".", "_", "~") stay,
// every other byte becomes "%" and two upper-case hexadecimal digits.
[[nodiscard]] std::string percentEncode(const std::string& text);

// Three lines for a support request, without a final line feed: "Operating System: " (the
// distribution's name and the kernel release), "Device: " (maker and product of the machine)
// and "CPU: " (the processor's model). Parts that cannot be read stay empty.
[[nodiscard]] std::string describeSystem();

// The support mail link of a product: subject product + " help", body the product and version,
// the system description and the request for the steps to recreate the problem.
[[nodiscard]] std::string supportMailLink(const std::string& productName,
                                          const std::string& version,
                                          const std::string& systemDescription);

} // namespace ovinstaller
