<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_TW">
<context>
    <name>CommandLine</name>
    <message>
        <source>wayfold: 不認得的選項 %1 (請看 wayfold --help)</source>
        <translation>wayfold: unknown option %1 (see wayfold --help)</translation>
    </message>
    <message>
        <source>用法: wayfold [選項] [檔案...]
Wayfold 在 Garmin 手持機與地圖軟體的 GPS 檔案格式之間轉檔。
列出指定的檔案並選取第一個; 檔案分屬幾個資料夾時, 只列出第一個檔案所在資料夾中的檔案。

選項:
  -h, --help      顯示這段說明後結束
  -v, --version   顯示版本後結束

在命令列轉檔請用 wayfold-cli (見 man wayfold-cli)。
</source>
        <translation>Usage: wayfold [OPTION] [FILE...]
Wayfold converts GPS files between the formats of Garmin handhelds and mapping programs.
The FILEs are listed and the first is selected; of files in several folders, only those in the first file's folder are listed.

Options:
  -h, --help      show this help and exit
  -v, --version   show the version and exit

For conversions on the command line use wayfold-cli (see man wayfold-cli).
</translation>
    </message>
</context>
<context>
    <name>Dialog</name>
    <message>
        <source>確定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Wayfold %1 版</source>
        <translation>Wayfold %1</translation>
    </message>
    <message>
        <source>待轉檔案</source>
        <translation>Files to convert</translation>
    </message>
    <message>
        <source>選擇待轉檔(可複選)...</source>
        <translation>Choose files...</translation>
    </message>
    <message>
        <source>自動選最新檔</source>
        <translation>Newest file</translation>
    </message>
    <message>
        <source>研究...</source>
        <translation>Inspect...</translation>
    </message>
    <message>
        <source>蒐集...</source>
        <translation>Collect...</translation>
    </message>
    <message>
        <source>航點:</source>
        <translation>Waypts:</translation>
    </message>
    <message>
        <source>航跡:</source>
        <translation>Tracks:</translation>
    </message>
    <message>
        <source>航線:</source>
        <translation>Routes:</translation>
    </message>
    <message>
        <source>地圖:</source>
        <translation>Maps:</translation>
    </message>
    <message>
        <source>轉檔設定</source>
        <translation>Conversion</translation>
    </message>
    <message>
        <source>轉成檔案格式:</source>
        <translation>Target format:</translation>
    </message>
    <message>
        <source>放置於新建目錄中:</source>
        <translation>Into new folder:</translation>
    </message>
    <message>
        <source>開啟輸出資料夾</source>
        <translation>Open output folder</translation>
    </message>
    <message>
        <source>選項</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>批次轉檔...</source>
        <translation>Convert all...</translation>
    </message>
    <message>
        <source>只轉選取檔</source>
        <translation>Selected only</translation>
    </message>
    <message>
        <source>資料轉換...</source>
        <translation>Transforms...</translation>
    </message>
    <message>
        <source>蒐集關鍵詞:</source>
        <translation>Keyword:</translation>
    </message>
    <message>
        <source>蒐集合格航點:</source>
        <translation>Matches:</translation>
    </message>
    <message>
        <source>蒐集</source>
        <translation>Collect</translation>
    </message>
    <message>
        <source>儲存檔案...</source>
        <translation>Save file...</translation>
    </message>
    <message>
        <source>保留:</source>
        <translation>Keep:</translation>
    </message>
    <message>
        <source>航點</source>
        <translation>Waypoints</translation>
    </message>
    <message>
        <source>航線</source>
        <translation>Routes</translation>
    </message>
    <message>
        <source>航跡</source>
        <translation>Tracks</translation>
    </message>
    <message>
        <source>只留範圍內 (南,西,北,東)</source>
        <translation>Crop to box (S,W,N,E)</translation>
    </message>
    <message>
        <source>隱私圓 (緯,經,公尺; 以分號分隔)</source>
        <translation>Privacy circles (lat,lon,metres; ...)</translation>
    </message>
    <message>
        <source>時間位移 (±秒 或 ±時:分[:秒])</source>
        <translation>Time shift (±seconds or ±HH:MM[:SS])</translation>
    </message>
    <message>
        <source>分割航跡</source>
        <translation>Split tracks</translation>
    </message>
    <message>
        <source>間隔分鐘:</source>
        <translation>Gap minutes:</translation>
    </message>
    <message>
        <source>反轉航線與航跡</source>
        <translation>Reverse routes and tracks</translation>
    </message>
    <message>
        <source>簡化航跡與航線</source>
        <translation>Simplify</translation>
    </message>
    <message>
        <source>航跡轉為航線, 每條最多點數</source>
        <translation>Tracks to routes, points each</translation>
    </message>
    <message>
        <source>航線轉為航跡</source>
        <translation>Routes to tracks</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>關於 Wayfold</source>
        <translation>About Wayfold</translation>
    </message>
    <message>
        <source>GPS 檔案研究</source>
        <translation>GPS File Inspection</translation>
    </message>
    <message>
        <source>GPS 資料蒐集</source>
        <translation>GPS Waypoint Collection</translation>
    </message>
    <message>
        <source>資料轉換</source>
        <translation>Transforms</translation>
    </message>
    <message>
        <source>關於 Wayfold(&amp;A)...</source>
        <translation>&amp;About Wayfold...</translation>
    </message>
    <message>
        <source>結束(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
</context>
<context>
    <name>Wayfold</name>
    <message>
        <source>無法開啟</source>
        <translation>cannot be opened</translation>
    </message>
    <message>
        <source>不認得此檔</source>
        <translation>not a GPS file</translation>
    </message>
    <message>
        <source>無法讀取 %1: %2</source>
        <translation>Could not read %1: %2</translation>
    </message>
    <message>
        <source>沒有讀到任何檔案, 沒有可儲存的航點。</source>
        <translation>No file could be read; there are no waypoints to save.</translation>
    </message>
    <message>
        <source>%1 檔</source>
        <translation>%1 file</translation>
    </message>
    <message>
        <source>所有 GPS 檔</source>
        <translation>All GPS files</translation>
    </message>
    <message>
        <source>記憶體不足, 無法完成這項工作。</source>
        <translation>There is not enough memory to finish this.</translation>
    </message>
    <message>
        <source>依日期</source>
        <translation>By day</translation>
    </message>
    <message>
        <source>依時間間隔</source>
        <translation>By time gap</translation>
    </message>
    <message>
        <source>最多點數</source>
        <translation>At most points</translation>
    </message>
    <message>
        <source>誤差公尺</source>
        <translation>Within metres</translation>
    </message>
    <message>
        <source>保留</source>
        <translation>Keep</translation>
    </message>
    <message>
        <source>「%1」的值不對:
%2</source>
        <translation>The value of “%1” is wrong:
%2</translation>
    </message>
    <message>
        <source>檔案 %1 / %2</source>
        <translation>File %1 / %2</translation>
    </message>
    <message>
        <source>繁體中文 (Big5, CP950)</source>
        <translation>Traditional Chinese (Big5, CP950)</translation>
    </message>
    <message>
        <source>西歐語系 (CP1252)</source>
        <translation>Western European (CP1252)</translation>
    </message>
    <message>
        <source>中歐語系 (CP1250)</source>
        <translation>Central European (CP1250)</translation>
    </message>
    <message>
        <source>斯拉夫語系 (CP1251)</source>
        <translation>Cyrillic (CP1251)</translation>
    </message>
    <message>
        <source>希臘文 (CP1253)</source>
        <translation>Greek (CP1253)</translation>
    </message>
    <message>
        <source>土耳其文 (CP1254)</source>
        <translation>Turkish (CP1254)</translation>
    </message>
    <message>
        <source>波羅的海語系 (CP1257)</source>
        <translation>Baltic (CP1257)</translation>
    </message>
    <message>
        <source>日文 (Shift_JIS)</source>
        <translation>Japanese (Shift_JIS)</translation>
    </message>
    <message>
        <source>簡體中文 (GBK)</source>
        <translation>Simplified Chinese (GBK)</translation>
    </message>
    <message>
        <source>繁體中文 (Big5-HKSCS)</source>
        <translation>Traditional Chinese (Big5-HKSCS)</translation>
    </message>
    <message>
        <source>韓文 (EUC-KR)</source>
        <translation>Korean (EUC-KR)</translation>
    </message>
    <message>
        <source>⚠ 檔案是空的</source>
        <translation>⚠ The file is empty</translation>
    </message>
    <message>
        <source>⚠ 檔案太大</source>
        <translation>⚠ The file is too large</translation>
    </message>
    <message>
        <source>⚠ 讀取失敗</source>
        <translation>⚠ Reading failed</translation>
    </message>
    <message>
        <source>⚠ 無法開啟檔案</source>
        <translation>⚠ Cannot open the file</translation>
    </message>
    <message>
        <source>沒有一種格式認得 %1 的內容</source>
        <translation>No format recognises the contents of %1</translation>
    </message>
    <message>
        <source>⚠ 不認得此檔</source>
        <translation>⚠ Not a GPS file</translation>
    </message>
    <message>
        <source>未採用拖放的項目: %1 不是本機的檔案</source>
        <translation>The dropped items were not taken: %1 is not a local file</translation>
    </message>
    <message>
        <source>未採用拖放的項目: %1 不是檔案</source>
        <translation>The dropped items were not taken: %1 is not a file</translation>
    </message>
    <message>
        <source>未採用拖放的檔案: 它們來自不同的資料夾 (%1 與 %2); 一次只能轉換同一個資料夾中的檔案</source>
        <translation>The dropped files were not taken: they come from different folders (%1 and %2); the files of one batch must be in one folder</translation>
    </message>
    <message>
        <source>語言(&amp;L)</source>
        <translation>&amp;Language</translation>
    </message>
    <message>
        <source>依系統設定</source>
        <translation>As the system says</translation>
    </message>
    <message>
        <source>文字編碼(&amp;E)</source>
        <translation>Text &amp;encoding</translation>
    </message>
    <message>
        <source>自動判斷 (依檔案的文字, 否則依系統地區設定)</source>
        <translation>Automatic (from the file's texts, else the locale's)</translation>
    </message>
    <message>
        <source>地圖底圖(&amp;M)...</source>
        <translation>&amp;Map background...</translation>
    </message>
    <message>
        <source>FIT 檔案類型(&amp;F)</source>
        <translation>&amp;FIT file type</translation>
    </message>
    <message>
        <source>自動 (有時間的航跡: 活動, 其他: 路線)</source>
        <translation>Automatic (a track with times: activity; anything else: course)</translation>
    </message>
    <message>
        <source>活動 (紀錄的航跡, 分圈與總計)</source>
        <translation>Activity (a recorded track, with laps and totals)</translation>
    </message>
    <message>
        <source>路線 (供導航的路線)</source>
        <translation>Course (to follow on the device)</translation>
    </message>
    <message>
        <source>未列出其他資料夾中的檔案 (只列出 %1 中的檔案):</source>
        <translation>Files of other folders were not listed (only those in %1 are):</translation>
    </message>
    <message>
        <source>未列出不是檔案的名稱:</source>
        <translation>Names that are no files were not listed:</translation>
    </message>
    <message numerus="yes">
        <source> (%n點)</source>
        <translation>
            <numerusform> (%n point)</numerusform>
            <numerusform> (%n points)</numerusform>
        </translation>
    </message>
    <message>
        <source>判斷</source>
        <translation>found</translation>
    </message>
    <message>
        <source>地區</source>
        <translation>locale</translation>
    </message>
    <message>
        <source>所選</source>
        <translation>chosen</translation>
    </message>
    <message>
        <source>此檔沒有可以畫在地圖上的位置</source>
        <translation>This file holds no positions to draw on the map</translation>
    </message>
    <message>
        <source>無法開啟輸出資料夾: 沒有檔案管理程式回應。資料夾的路徑 (可複製):</source>
        <translation>The output folder could not be opened: no file manager answered. The folder's path (to copy):</translation>
    </message>
    <message>
        <source>地圖底圖</source>
        <translation>Map Background</translation>
    </message>
    <message>
        <source>圖磚伺服器的位址, 以 {z}、{x}、{y} 代表縮放層級與圖磚編號, 例如 https://tile.example.org/{z}/{x}/{y}.png。留空則不使用底圖。請遵守伺服器的使用規定。</source>
        <translation>The address of a tile server, with {z}, {x} and {y} for the zoom level and the tile numbers, for example https://tile.example.org/{z}/{x}/{y}.png. Leave it empty for no background. Please keep to the server's usage policy.</translation>
    </message>
    <message>
        <source>圖磚位址:</source>
        <translation>Tile address:</translation>
    </message>
    <message>
        <source>著作權聲明:</source>
        <translation>Attribution:</translation>
    </message>
    <message>
        <source>位址須以 http:// 或 https:// 開頭, 並含有 {z}、{x} 與 {y}。</source>
        <translation>The address must start with http:// or https:// and hold {z}, {x} and {y}.</translation>
    </message>
    <message>
        <source>資料轉換: 無, 原樣轉檔</source>
        <translation>Transforms: none, files converted as they are</translation>
    </message>
    <message>
        <source>資料轉換: %1</source>
        <translation>Transforms: %1</translation>
    </message>
</context>
<context>
    <name>MapWorkspace</name>
    <message>
        <source>存成 PNG 圖檔</source>
        <translation>Save as PNG picture</translation>
    </message>
    <message>
        <source>PNG 圖檔 (*.png)</source>
        <translation>PNG pictures (*.png)</translation>
    </message>
    <message>
        <source>無法寫入 %1</source>
        <translation>Cannot write %1</translation>
    </message>
    <message>
        <source>存成 PNG...</source>
        <translation>Save PNG...</translation>
    </message>
    <message>
        <source>點數</source>
        <translation>Points</translation>
    </message>
    <message>
        <source>距離</source>
        <translation>Distance</translation>
    </message>
    <message>
        <source>開始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>結束</source>
        <translation>End</translation>
    </message>
    <message>
        <source>歷時</source>
        <translation>Duration</translation>
    </message>
    <message>
        <source>移動時間</source>
        <translation>Moving time</translation>
    </message>
    <message>
        <source>爬升</source>
        <translation>Ascent</translation>
    </message>
    <message>
        <source>下降</source>
        <translation>Descent</translation>
    </message>
    <message>
        <source>最低</source>
        <translation>Lowest</translation>
    </message>
    <message>
        <source>最高</source>
        <translation>Highest</translation>
    </message>
    <message>
        <source>最高速度</source>
        <translation>Max speed</translation>
    </message>
    <message>
        <source>平均移動速度</source>
        <translation>Average moving speed</translation>
    </message>
    <message>
        <source>心率 平均/最高</source>
        <translation>Heart rate avg/max</translation>
    </message>
    <message>
        <source>步頻 平均/最高</source>
        <translation>Cadence avg/max</translation>
    </message>
    <message>
        <source>功率 平均/最高</source>
        <translation>Power avg/max</translation>
    </message>
    <message>
        <source>高度</source>
        <translation>Height</translation>
    </message>
    <message>
        <source>心率</source>
        <translation>Heart rate</translation>
    </message>
    <message>
        <source>速度</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>步頻</source>
        <translation>Cadence</translation>
    </message>
    <message>
        <source>功率</source>
        <translation>Power</translation>
    </message>
    <message>
        <source>(無名)</source>
        <translation>(no name)</translation>
    </message>
    <message>
        <source>航點</source>
        <translation>Waypoints</translation>
    </message>
    <message>
        <source>航線</source>
        <translation>Routes</translation>
    </message>
    <message>
        <source>航跡</source>
        <translation>Tracks</translation>
    </message>
    <message>
        <source>全檔</source>
        <translation>Whole file</translation>
    </message>
    <message>
        <source>沒有顯示的檔案</source>
        <translation>No file shown</translation>
    </message>
    <message>
        <source>名稱</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>長度</source>
        <translation>Length</translation>
    </message>
    <message>
        <source>依距離</source>
        <translation>Over distance</translation>
    </message>
    <message>
        <source>依時間</source>
        <translation>Over time</translation>
    </message>
</context>
<context>
    <name>Profile</name>
    <message>
        <source>選一條航跡或航線看它的剖面</source>
        <translation>Pick a track or route to see its profile</translation>
    </message>
    <message>
        <source>這條線沒有時間</source>
        <translation>This line has no times</translation>
    </message>
    <message>
        <source>這條線沒有高度或其他紀錄</source>
        <translation>This line has no heights or other records</translation>
    </message>
    <message>
        <source>高度</source>
        <translation>Height</translation>
    </message>
    <message>
        <source>心率</source>
        <translation>Heart rate</translation>
    </message>
    <message>
        <source>速度</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>步頻</source>
        <translation>Cadence</translation>
    </message>
    <message>
        <source>功率</source>
        <translation>Power</translation>
    </message>
</context>
<context>
    <name>MapExport</name>
    <message>
        <source>--size 要寫成 寬x高, 例如 1200x800 (16 到 10000 像素)</source>
        <translation>--size takes WIDTHxHEIGHT, such as 1200x800 (16 to 10000 pixels)</translation>
    </message>
    <message>
        <source>用法: wayfold --export-map 檔案 輸出.png [--size 寬x高]</source>
        <translation>usage: wayfold --export-map FILE OUT.png [--size WIDTHxHEIGHT]</translation>
    </message>
    <message>
        <source>輸出檔要是 .png</source>
        <translation>the output must be a .png file</translation>
    </message>
    <message>
        <source>無法讀取 %1</source>
        <translation>cannot read %1</translation>
    </message>
    <message>
        <source>無法寫入 %1</source>
        <translation>cannot write %1</translation>
    </message>
</context>
<context>
    <name>Map</name>
    <message>
        <source>底圖無法載入: %1</source>
        <translation>Map tiles cannot be loaded: %1</translation>
    </message>
    <message>
        <source>沒有網路連線 (%1)</source>
        <translation>no network connection (%1)</translation>
    </message>
    <message>
        <source>伺服器的回應不是圖片</source>
        <translation>the server's answer is not a picture</translation>
    </message>
</context>
</TS>
