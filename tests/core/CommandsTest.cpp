/*
 * Tests the command tables behind the menus, the toolbar, the accelerators, the help rows and the
 * tooltips. Small helpers flatten the menu trees: Shape writes one level of a menu as a line,
 * CollectItems gathers the command items depth first, MainMenuItems does that over every top-level
 * menu, and FindItem looks an item up by command. The tests compare these flattened forms with
 * fixed expectations. They also check the tables against each other: help rows against
 * MenuHelpText, key names in the menu texts against Accelerators, and toolbar buttons against
 * ToolTipText.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/Commands.h"

namespace tarvex {
namespace {

// Counts UTF-8 code points by counting every byte that is not a continuation byte (10xxxxxx). A
// Cyrillic letter takes two bytes but counts once, so the limit of 75 used below is in characters,
// not bytes.
std::size_t CodePoints(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// A menu's shape as one line: commands, "-" for separators, "[title]" for submenus.
std::string Shape(const MenuItem& menu) {
    std::string shape;
    // Only one level is written. A submenu shows as its title in brackets and not as its contents,
    // so the view menu's ninth entry reads "[Windows]".
    for (const MenuItem& item : menu.submenu) {
        if (!shape.empty()) shape += '|';
        if (item.separator)
            shape += '-';
        else if (!item.submenu.empty())
            shape += "[" + std::string(item.text) + "]";
        else
            shape += std::to_string(item.command);
    }
    return shape;
}

// Every command item of a menu tree, depth first.
void CollectItems(const MenuItem& menu, std::vector<const MenuItem*>& items) {
    // An item with children is recursed into, separators are skipped, and anything else counts as
    // a command item. The pointers point into menu, so they stay valid only while menu does.
    for (const MenuItem& item : menu.submenu) {
        if (!item.submenu.empty())
            CollectItems(item, items);
        else if (!item.separator)
            items.push_back(&item);
    }
}

std::vector<const MenuItem*> MainMenuItems() {
    std::vector<const MenuItem*> items;
    for (const MenuItem& top : MainMenu()) CollectItems(top, items);
    return items;
}

// Returns the first item with the command, or nullptr. Callers assert non-null before they read
// the item.
const MenuItem* FindItem(const std::vector<const MenuItem*>& items, int command) {
    auto it = std::find_if(items.begin(), items.end(),
                           [command](const MenuItem* item) { return item->command == command; });
    return it == items.end() ? nullptr : *it;
}

TEST(MenuHelp, FindsTheTextOfEachCommandWithItsBlanks) {
    struct Case {
        int command;
        const char* text;  // nullptr: no help row
    };
    // A nullptr text means no help row is expected. The other texts must match byte for byte,
    // trailing blanks included; commands 1102 and 1103 share one text.
    const Case cases[] = {
        {756, "Временно остановить обновление списка подключений       "},
        {724, "Выход из прогр. "},
        {1901, "Показать кэш разрешенных имен хоста               "},
        {1102, "Display statistics about the Internet Control Message Protocol"},
        {1103, "Display statistics about the Internet Control Message Protocol"},
        {40006, "Наблюдать трафик только выбранного   IP"},
        {40021, "Показ только Закрытие/Ожидание подкл-й"},
        {1507, "Окно параметров настройки.."},
        {712, nullptr},
        {1905, nullptr},
        {1906, nullptr},
        {40002, nullptr},
        {40010, nullptr},
        {0, nullptr},
        {2, nullptr},
    };
    for (const Case& c : cases) {
        const char* text = MenuHelpText(c.command);
        // A null result can't go to EXPECT_STREQ's message path meaningfully, so the no-row case
        // compares the pointer itself.
        if (c.text == nullptr) {
            EXPECT_EQ(text, nullptr) << c.command;
        } else {
            EXPECT_STREQ(text, c.text) << c.command;
        }
    }
}

TEST(MenuHelp, TableRowsAreReachableAndFitTheirField) {
    auto table = MenuHelpTable();
    // The table must hold exactly 31 rows.
    ASSERT_EQ(table.size(), 31u);
    for (const MenuHelpRow& row : table) {
        // Each row must be the one MenuHelpText answers for its command. If another row with the
        // same command wins the lookup, this row is reported as shadowed.
        EXPECT_EQ(MenuHelpText(row.command), row.text) << row.command << " is shadowed";
        // A help text may be at most 75 characters, counted by CodePoints rather than in bytes.
        EXPECT_LE(CodePoints(row.text), 75u) << row.command;
    }
}

TEST(MenuHelp, EveryMenuItemButTheToolbarToggleHasHelp) {
    std::vector<const MenuItem*> items = MainMenuItems();
    // The row context menu's items are appended to the main menu's items, so both trees are
    // checked. cmd::Toolbar is the one command that must have no help.
    CollectItems(RowContextMenu(), items);
    for (const MenuItem* item : items) {
        if (item->command == cmd::Toolbar) {
            EXPECT_EQ(MenuHelpText(item->command), nullptr);
        } else {
            EXPECT_NE(MenuHelpText(item->command), nullptr) << item->command;
        }
    }
}

TEST(ToolTipText, FollowsTheButtonRules) {
    struct Case {
        int command;
        const char* text;
    };
    // An empty expected text means no tooltip. Some tooltips reuse a help text: 1906's tooltip is
    // 1901's help text, while 1901 itself has no tooltip.
    const Case cases[] = {
        {741, "Forces an update of the list of connections (F5)"},
        {1905, "Displays statistics on network interfaces"},
        {1906, "Показать кэш разрешенных имен хоста               "},
        {1209, "Перевести пунктирный IP в символы      "},
        {40009, "Закрыть выбранное подключение    "},
        {1207, "Запрос хоста для измерения Скорости и/или состоян-я"},
        {40004, "Определить сервер сети в отдаленном хосте       "},
        {1212, "Имя хоста в Буфер обмена  "},
        {1507, "Окно параметров настройки.."},
        {1901, ""},
        {40006, ""},
        {1100, ""},
        {0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ToolTipText(c.command), c.text) << c.command;
}

TEST(ToolTipText, EveryToolbarButtonHasOne) {
    for (const ToolbarEntry& entry : ToolbarEntries()) {
        // Separators carry no command, so only buttons and drop-downs must have a tooltip.
        if (entry.style != ToolbarEntry::Style::Separator) {
            EXPECT_FALSE(ToolTipText(entry.command).empty()) << entry.command;
        }
    }
}

TEST(Menus, HaveTheirItemsAndSeparatorsInOrder) {
    struct Case {
        const char* what;
        const MenuItem& menu;
        const char* title;
        const char* shape;
    };
    const std::vector<MenuItem>& main = MainMenu();
    // The main menu has six top-level menus, indexed in order by the cases below.
    ASSERT_EQ(main.size(), 6u);
    // main[1].submenu[8] is the view menu's ninth entry, the one its shape shows as "[Windows]".
    // ToolbarDropDownMenu for a command without a drop-down gives an empty menu: its title and its
    // shape are both "".
    const Case cases[] = {
        {"file", main[0], "Файл", "40001|724"},
        {"view", main[1], "Вид",
         "756|755|-|40024|40019|40020|40021|-|[Windows]|-|40101|40102|-|741"},
        {"statistics", main[2], "Статистика", "1100|1101|1104|1103|1102|-|2016"},
        {"databases", main[3], "Базы данных", "1901|1106|1701"},
        {"tools", main[4], "Инструменты", "40005|1507"},
        {"help", main[5], "Справка", "727|-|704"},
        {"windows", main[1].submenu[8], "Windows", "40010"},
        {"tray", TrayMenu(), "&Tarvex", "712|-|1507|704|724"},
        {"row context", RowContextMenu(), "Функции", "1207|1209|40004|40009|-|40008|1212|-|40006"},
        {"drop-down 119", ToolbarDropDownMenu(119), "Инфо", "1100|1101|1104|1103|1102"},
        {"drop-down 120", ToolbarDropDownMenu(120), "Базы данных", "1106|1701"},
        {"no drop-down", ToolbarDropDownMenu(1905), "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.menu.text, c.title) << c.what;
        EXPECT_EQ(Shape(c.menu), c.shape) << c.what;
    }
}

TEST(Menus, QuotedTextsStandAsWritten) {
    const std::vector<const MenuItem*> main = MainMenuItems();
    std::vector<const MenuItem*> tray;
    CollectItems(TrayMenu(), tray);
    std::vector<const MenuItem*> dropDown;
    CollectItems(ToolbarDropDownMenu(119), dropDown);
    struct Case {
        const std::vector<const MenuItem*>& items;
        int command;
        const char* text;
    };
    // The texts are compared exactly, with their own spacing, tab before the key name, & marker
    // and leading blank.
    const Case cases[] = {
        {main, 741, "Обновить \t F5"},
        {main, 727, "Справка  Tarvex\tF1"},
        {main, 1100, "&IP Статистика..."},
        {main, 1102, "Полученые ICMP Статистика..."},
        {main, 40020, "Только Установленые\tAlt+3"},
        {tray, 724, "Выход\tAlt+F4"},
        {tray, 1507, "Конфигурация..."},
        {dropDown, 1104, " UDP Информация"},
    };
    for (const Case& c : cases) {
        const MenuItem* item = FindItem(c.items, c.command);
        ASSERT_NE(item, nullptr) << c.command;
        EXPECT_EQ(item->text, c.text) << c.command;
    }
}

TEST(Menus, OnlyFiltersOffStartsEnabledInTheRowContextMenu) {
    std::vector<const MenuItem*> items;
    CollectItems(RowContextMenu(), items);
    // The row context menu holds seven command items, and FiltersOff is the only one that starts
    // enabled.
    ASSERT_EQ(items.size(), 7u);
    for (const MenuItem* item : items)
        EXPECT_EQ(item->greyed, item->command != cmd::FiltersOff) << item->command;
    // No item of the main menu starts greyed.
    for (const MenuItem* item : MainMenuItems()) EXPECT_FALSE(item->greyed) << item->command;
}

TEST(Accelerators, MapTheElevenKeys) {
    // The whole list is compared, so Accelerators must return these eleven keys in this order.
    const std::vector<std::pair<std::string_view, int>> expected = {
        {"Alt+1", 40024},  {"Alt+2", 40019},  {"Alt+3", 40020},  {"Alt+4", 40021},
        {"Ctrl+D", 40002}, {"Ctrl+F", 40005}, {"Ctrl+S", 40001}, {"F1", 727},
        {"F5", 741},       {"F6", 756},       {"F7", 755},
    };
    std::vector<std::pair<std::string_view, int>> actual;
    for (const Accelerator& a : Accelerators()) actual.emplace_back(a.key, a.command);
    EXPECT_EQ(actual, expected);
}

TEST(Accelerators, AgreeWithTheKeyNamesInTheMainMenu) {
    for (const MenuItem* item : MainMenuItems()) {
        // The key name is the text after the first tab with leading blanks dropped. For example,
        // "Обновить \t F5" gives "F5", which must map to that item's own command, 741.
        std::size_t tab = item->text.find('\t');
        if (tab == std::string_view::npos) continue;
        std::string_view key = item->text.substr(tab + 1);
        // If the rest is all blanks, find_first_not_of gives npos; min turns it into the size, so
        // the view becomes empty instead of the call failing.
        key.remove_prefix(std::min(key.find_first_not_of(' '), key.size()));
        auto accelerators = Accelerators();
        auto it = std::find_if(accelerators.begin(), accelerators.end(),
                               [&](const Accelerator& a) { return a.key == key; });
        ASSERT_NE(it, accelerators.end()) << item->text;
        EXPECT_EQ(it->command, item->command) << item->text;
    }
}

TEST(ToolbarEntries, ListTheThirteenEntriesInOrder) {
    std::string shape;
    std::vector<int> images;
    for (const ToolbarEntry& entry : ToolbarEntries()) {
        if (!shape.empty()) shape += '|';
        // A drop-down is written as its command, "v", then its menu id, for example "1905v119".
        // Plain buttons must have menu 0.
        switch (entry.style) {
            case ToolbarEntry::Style::Separator:
                shape += '-';
                break;
            case ToolbarEntry::Style::DropDown:
                shape += std::to_string(entry.command) + "v" + std::to_string(entry.menu);
                break;
            case ToolbarEntry::Style::Button:
                shape += std::to_string(entry.command);
                EXPECT_EQ(entry.menu, 0) << entry.command;
                break;
        }
        const bool separator = entry.style == ToolbarEntry::Style::Separator;
        // Separators have no image, so -1 keeps the image list aligned with the thirteen entries.
        images.push_back(separator ? -1 : static_cast<int>(entry.image));
    }
    EXPECT_EQ(shape, "741|-|1905v119|-|1209|40009|1207|40004|1212|-|1906v120|-|1507");
    EXPECT_EQ(images, (std::vector<int>{9, -1, 7, -1, 13, 11, 2, 12, 8, -1, 6, -1, 10}));
}

TEST(IsCommandBuilt, CarriesEveryCommand) {
    // These are the commands that IsCommandBuilt must accept; command 0 must be rejected.
    for (int command :
         {724,   712,   741,   755,  756,  40002, 40010, 40024, 40019, 40020, 40021, 40005,
          40006, 40008, 40009, 1212, 1100, 1101,  1102,  1103,  1104,  1905,  2016,  1209,
          1107,  1901,  1906,  1106, 1701, 40001, 1507,  727,   704,   1207,  40004})
        EXPECT_TRUE(IsCommandBuilt(command)) << command;
    EXPECT_FALSE(IsCommandBuilt(0));
}

}  // namespace
}  // namespace tarvex
