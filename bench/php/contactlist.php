<?php
// Benchmark fixture (bench/load-test): the contact list, as tavlesrv builds it.
require __DIR__ . '/common.php';

$sql = 'SELECT id, rwx_all, realname, email, mobilephone, internalphone, homephone  FROM contact'
    . (logged_in() ? '' : ' WHERE rwx_all>=4') . ' ORDER BY realname';

$row = fn(array $r): string => '<div class="productline"></div><div class="producttext">'
    . $r['realname'] . '</div><div class="productcount">' . $r['email']
    . '</div><div class="producttext">' . $r['mobilephone'] . ', ' . $r['internalphone']
    . "</div></div>\r";

list_page('contactlist.html', 'Kontakter', fn() => $sql, $row);
