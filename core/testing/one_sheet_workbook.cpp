/*
 * Builds an uncompressed ZIP of a minimal workbook around the given worksheet. The content types
 * name each part, the package relationships point to xl/workbook.xml, the workbook lists one sheet
 * under rId1, and the workbook's relationships resolve rId1 to the worksheet. A styles part is
 * added only when one is given.
 */
#include "testing/one_sheet_workbook.h"

namespace korvane::testing {

RawZip one_sheet_workbook(const std::string& sheet, const std::string& styles) {
  const std::string main = kSpreadsheetMain;
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  const std::string pkg = "http://schemas.openxmlformats.org/package/2006/relationships";
  const std::string ct = "application/vnd.openxmlformats-officedocument.spreadsheetml";
  // When styles are given, three things are added together: the content-type override, the rId2
  // relationship and the part itself. Adding them together keeps the package consistent either
  // way.
  const bool styled = !styles.empty();
  RawZip zip;
  zip.add_stored("xl/worksheets/sheet1.xml", sheet);
  zip.add_stored("[Content_Types].xml",
                   "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                   "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                   "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" + ct + ".sheet.main+xml\"/>" +
                       (styled ? "<Override PartName=\"/xl/styles.xml\" ContentType=\"" + ct + ".styles+xml\"/>" : "") +
                       "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" + ct +
                       ".worksheet+xml\"/></Types>");
  zip.add_stored("_rels/.rels", "<Relationships xmlns=\"" + pkg + "\"><Relationship Id=\"rId1\" Type=\"" + rel +
                                      "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
  // The sheet's r:id resolves in xl/_rels/workbook.xml.rels, not in _rels/.rels. The two rId1
  // values belong to different relationship parts and do not clash.
  zip.add_stored("xl/workbook.xml", "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel +
                                          "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
  // Targets here are relative to the xl/ folder, so worksheets/sheet1.xml names
  // xl/worksheets/sheet1.xml.
  zip.add_stored("xl/_rels/workbook.xml.rels",
                   "<Relationships xmlns=\"" + pkg + "\"><Relationship Id=\"rId1\" Type=\"" + rel +
                       "/worksheet\" Target=\"worksheets/sheet1.xml\"/>" +
                       (styled ? "<Relationship Id=\"rId2\" Type=\"" + rel + "/styles\" Target=\"styles.xml\"/>" : "") +
                       "</Relationships>");
  if (styled) zip.add_stored("xl/styles.xml", styles);
  return zip;
}

}  // namespace korvane::testing
