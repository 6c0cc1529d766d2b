#pragma once

namespace ovinstaller {

// The licence agreement shown before installing (plain text, paragraphs apart by blank lines).
inline constexpr char kLicenceText[] =
    "END USER LICENSE AGREEMENT\n\n"
    "Please read this agreement carefully before installing or using the software. By installing "
    "or using the software you agree to be bound by its terms. If you do not agree, do not "
    "install or use the software.\n\n"
    "1. Licence. Ostrova grants you a non-exclusive, non-transferable licence to install and use "
    "the software, including its plug-in builds, standalone program and factory presets, on "
    "computers you own or control, for creating music and sound, including commercial works.\n\n"
    "2. Your sounds. Audio you make with the software, and presets you create or modify, belong "
    "to you. The factory presets may be used in your productions without attribution, but may "
    "not be sold or distributed as a collection of their own.\n\n"
    "3. Restrictions. You may not rent, lease, sell, sublicense or distribute the software or "
    "any copy of it, nor remove or alter any notice of ownership, nor reverse engineer, "
    "decompile or disassemble it except where the law expressly permits it.\n\n"
    "4. Ownership. The software is licensed, not sold. Ostrova and its licensors keep all rights, "
    "title and interest in the software, its documentation and every copy of them.\n\n"
    "5. Updates. Ostrova may provide updates of the software. They are covered by this agreement "
    "unless they come with an agreement of their own.\n\n"
    "6. No warranty. The software is provided \"as is\", without warranty of any kind, express or "
    "implied, including but not limited to the warranties of merchantability, fitness for a "
    "particular purpose and non-infringement. You use it at your own risk; keep backups of your "
    "projects and presets.\n\n"
    "7. Limitation of liability. To the extent the law allows, Ostrova shall not be liable for "
    "any indirect, incidental, special or consequential damages, including lost profits, lost "
    "data or interrupted work, arising from the use of or inability to use the software, even "
    "if advised of the possibility of such damages. Ostrova's total liability shall not exceed "
    "the amount you paid for the software.\n\n"
    "8. Termination. This licence ends automatically if you fail to comply with any of its "
    "terms. On termination you must stop using the software and destroy every copy of it.\n\n"
    "9. Third-party components. The software includes components under their own licences, "
    "among them the Source Sans Pro typeface under the SIL Open Font License 1.1. Those licences "
    "govern the components they cover.\n\n"
    "10. General. This agreement is the entire agreement between you and Ostrova concerning the "
    "software. If any provision is held unenforceable, the others remain in effect. No waiver "
    "of any term shall be deemed a further or continuing waiver of that or any other term.";

} // namespace ovinstaller
