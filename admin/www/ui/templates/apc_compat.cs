<html>
<head>
<meta name="page" content="apc_compat">
</head>
<body class='apc_compat'>
<?cs # Every field is a row of the one form (compat_fields gives a
   section's rows): a text box, a read-only one where no post takes the
   field, or a list of the words a post takes; Apply posts every field as
   shown. ?>
<h1><?cs var:localize("compat.title") ?></h1>
<p><?cs var:localize("compat.intro") ?></p>
<form class='compat-form' method="post" action="webadmin">
<input type="hidden" name="action" value="apc_compat">
<section class='compat' id="section-system">
<h2><?cs var:localize("compat.system") ?></h2>
<table class='fields'>
<?cs var:compat_fields("system") ?>
</table>
</section>
<section class='compat' id="section-lan">
<h2><?cs var:localize("compat.lan") ?></h2>
<table class='fields'>
<?cs var:compat_fields("lan") ?>
</table>
</section>
<section class='compat' id="section-radios">
<h2><?cs var:localize("compat.radios") ?></h2>
<table class='fields'>
<?cs var:compat_fields("radios") ?>
</table>
</section>
<section class='compat' id="section-queues">
<h2><?cs var:localize("compat.queues") ?></h2>
<table class='fields'>
<?cs var:compat_fields("queues") ?>
</table>
</section>
<section class='compat' id="section-security">
<h2><?cs var:localize("compat.security") ?></h2>
<table class='fields'>
<?cs var:compat_fields("security") ?>
</table>
</section>
<section class='compat' id="section-vwn">
<h2><?cs var:localize("compat.vwn") ?></h2>
<table class='fields'>
<?cs var:compat_fields("vwn") ?>
</table>
</section>
<section class='compat' id="section-wds">
<h2><?cs var:localize("compat.wds") ?></h2>
<table class='fields'>
<?cs var:compat_fields("wds") ?>
</table>
</section>
<section class='compat' id="section-tables">
<h2><?cs var:localize("compat.tables") ?></h2>
<table class='fields'>
<tr><th scope="row">apsTable</th><td id="field-apsTable"><?cs var:compat_sub("apsTable") ?></td></tr>
<tr><th scope="row">blockedUrlLogTable</th><td id="field-blockedUrlLogTable"><?cs var:compat_sub("blockedUrlLogTable") ?></td></tr>
</table>
</section>
<p><button type="submit" id="apply"><?cs var:localize("compat.apply") ?></button></p>
</form>
</body>
</html>
